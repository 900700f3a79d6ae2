#include "app/QuitReasons.h"

#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"
#include "tables/ShellConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> g_currentReason{QuitReasons::Poweroff};
std::atomic<bool> g_scriptRootConstructed{false};
// Serialises the writes and the removal of the file.
std::mutex g_quitFileMutex;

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

bool isScriptRootConstructed()
{
    return g_scriptRootConstructed.load();
}

void setScriptRootConstructed(bool constructed)
{
    g_scriptRootConstructed.store(constructed);
}

bool writeQuitReasonFile()
{
    std::lock_guard<std::mutex> lock(g_quitFileMutex);
    const QString path = tables::quitReasonFile().toLocalFile();
    const QString folder = QFileInfo(path).absolutePath();
    // Under a data root the folder of the file may not exist yet.
    QDir().mkpath(folder);
    QTemporaryFile file(folder + QStringLiteral("/.korvel-quit-reason-XXXXXX"));
    const QByteArray name = QuitReasons::name(currentQuitReason()).toUtf8();
    if (!file.open() || file.write(name) != name.size() || !file.flush()) {
        qCWarning(lcBrellix) << "Unable to write quit reason to file! Error:" << file.errorString();
        return false;
    }
    // The start scripts may read the file as any user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // rename() replaces the directory entry: a link placed at the path is replaced, not followed.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcBrellix) << "Unable to write quit reason to file! Error:"
                             << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

void quitStarted()
{
    if (isScriptRootConstructed())
        writeQuitReasonFile();
}

void cancelQuit()
{
    setCurrentQuitReason(QuitReasons::Poweroff);
    std::lock_guard<std::mutex> lock(g_quitFileMutex);
    QFile file(tables::quitReasonFile().toLocalFile());
    // A link at the path counts as the file (exists() would follow it).
    if (!QFileInfo(file.fileName()).isSymLink() && !file.exists())
        return;
    if (!file.remove())
        qCWarning(lcBrellix) << "Failed to remove quit reason file! Error:" << file.errorString();
}

bool requestQuit(StateMap* map, QuitReasons::Reason reason)
{
    if (reason != currentQuitReason()) {
        setCurrentQuitReason(reason);
        quitStarted();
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
