#include "app/QuitReasons.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "tables/LoggingCategories.h"
#include "tables/ShellConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

#include <atomic>

namespace {

std::atomic<int> g_currentReason{QuitReasons::Poweroff};

} // namespace

QString QuitReasons::name(int reason)
{
    const QMetaEnum meta = QMetaEnum::fromType<Reason>();
    const char* key = meta.valueToKey(reason);
    return key ? QString::fromLatin1(key) : QString();
}

bool QuitReasons::fromName(const QString& name, Reason* reason)
{
    const QMetaEnum meta = QMetaEnum::fromType<Reason>();
    bool ok = false;
    const int value = meta.keyToValue(name.toLatin1().constData(), &ok);
    if (!ok || name.isEmpty())
        return false;
    if (reason)
        *reason = static_cast<Reason>(value);
    return true;
}

QuitReasons::Reason currentQuitReason()
{
    return static_cast<QuitReasons::Reason>(g_currentReason.load());
}

void setCurrentQuitReason(QuitReasons::Reason reason)
{
    g_currentReason.store(reason);
}

bool writeQuitReasonFile()
{
    const QString path = tables::quitReasonFile().toLocalFile();
    // Under a data root the folder of the file may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcBrellix) << "Unable to write quit reason to file! Error:" << file.errorString();
        return false;
    }
    const QByteArray name = QuitReasons::name(currentQuitReason()).toUtf8();
    if (file.write(name) != name.size()) {
        qCWarning(lcBrellix) << "Unable to write quit reason to file! Error:" << file.errorString();
        return false;
    }
    return true;
}

void cancelQuit()
{
    setCurrentQuitReason(QuitReasons::Poweroff);
    QFile file(tables::quitReasonFile().toLocalFile());
    if (file.exists() && !file.remove())
        qCWarning(lcBrellix) << "Failed to remove quit reason file! Error:" << file.errorString();
}

bool requestQuit(StateMap* map, QuitReasons::Reason reason)
{
    if (reason != currentQuitReason()) {
        setCurrentQuitReason(reason);
        writeQuitReasonFile();
    }
    if (!map)
        return false;
    zul::refptr<Property> quit = map->findProperty("/Client/Quit");
    zul::refptr<TwoStateTranslator> twoState =
        quit ? quit->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    if (!twoState)
        return false;
    twoState->setState(true);
    return true;
}
