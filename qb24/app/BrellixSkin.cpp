#include "app/BrellixSkin.h"

#include "app/AppResources.h"
#include "app/BrellixScheme.h"
#include "app/CommandLineArgumentParser.h"
#include "didiro/Configuration.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const char* const kBuiltInSkins = ":/Skins/";
const char* const kSkinsVariable = "BRELLIX_GUI_SKINS_DIRECTORY";

QStringList subdirectories(const QDir& dir)
{
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

[[noreturn]] void fatalNoSkin(const char* text)
{
    const QString message = QCoreApplication::translate("FatalWarning", text);
    qFatal("%s", message.toUtf8().constData());
    std::abort();
}

QString settingSkin()
{
    return QSettings()
        .value(QStringLiteral("Skin"), QString::fromLatin1(BrellixSkin::kDefaultSkin))
        .toString();
}

} // namespace

BrellixSkin::BrellixSkin(StateNode* parent, StateMap* stateMap)
    : QObject(nullptr), StateNode(parent, "Skin", stateMap, StateNode::AddToParent),
      m_stateMap(stateMap)
{
    registerAppResources();
    m_scheme =
        zul::refptr<BrellixScheme>(new BrellixScheme(this, stateMap, skinDirectory().path()));
}

BrellixSkin::~BrellixSkin()
{
    m_select.reset();
    m_scheme.reset();
}

void BrellixSkin::createSelectProperty()
{
    const QStringList names = subdirectories(QDir(QString::fromLatin1(kBuiltInSkins)));
    const int index = static_cast<int>(names.indexOf(settingSkin()));
    State state = State::makeStringList(index, index, names, false);
    // Observed and set to this state even when the property existed.
    m_select = createProperty("Select", state, Observe | Force);
}

QDir BrellixSkin::skinDirectory() const
{
    QString name = settingSkin();
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("skindir"))) {
        QString path = CommandLineArgumentParser::optionValue(QStringLiteral("skindir"));
        const int p = static_cast<int>(path.indexOf(QLatin1String("/Skins/")));
        if (path.endsWith(QLatin1String(".qml")) && p > 0) {
            const int cut = static_cast<int>(path.indexOf(QLatin1Char('/'), p + 7));
            if (cut >= 0)
                path = path.left(cut);
        }
        if (QFileInfo::exists(path)) {
            qCInfo(lcBrellixGui) << "Using skin from Command line argument:" << path;
            return QDir(path);
        }
    } else {
        const QString configured = Configuration::skin(m_stateMap.get());
        if (!configured.isEmpty())
            name = configured;
    }

    QDir base(QString::fromLatin1(kBuiltInSkins));
    const QByteArray variable = qgetenv(kSkinsVariable);
    if (!variable.isEmpty())
        base = QDir(QString::fromUtf8(variable));
    const QStringList candidates = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (candidates.contains(name))
        return QDir(base.filePath(name));
    if (candidates.contains(QString::fromLatin1(kDefaultSkin)))
        return QDir(base.filePath(QString::fromLatin1(kDefaultSkin)));
    fatalNoSkin(
        QT_TRANSLATE_NOOP("FatalWarning", "The Application was not able to find any skins!!!"));
}

QUrl BrellixSkin::mainQmlUrl() const
{
    const QString file = QDir::cleanPath(skinDirectory().filePath(QStringLiteral("main.qml")));
    if (!QFileInfo::exists(file))
        fatalNoSkin(
            QT_TRANSLATE_NOOP("FatalWarning", "The Application was not able to find any skin!!!"));
    if (file.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + file);
    return QUrl::fromLocalFile(file);
}

void BrellixSkin::stateChanged(Property* property)
{
    if (!m_select || property != m_select.get())
        return;
    auto list = m_select->translatorAs<StringListTranslator>();
    if (!list)
        return;
    const QString name = list->string();
    if (name == m_currentSkinName)
        return;
    m_currentSkinName = name;
    QSettings().setValue(QStringLiteral("Skin"), name);
    const QDir dir = skinDirectory();
    if (m_scheme)
        m_scheme->setSkinDirectory(dir.path());
    emit skinChanged();
}
