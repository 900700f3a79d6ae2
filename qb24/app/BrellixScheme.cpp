#include "app/BrellixScheme.h"

#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

#include <algorithm>

namespace {

const char* const kSchemeSetting = "Scheme";
const char* const kSchemeRoot = "/Scheme/";
const char* const kSchemeChildren = "/Scheme/children";
const char* const kScratchChildren = "/Temp/SchemeChildren";
const char* const kColorPattern = "#[0-9a-fA-F]{6,8}";
const char* const kAnyPattern = ".*";
const char* const kFallbackScheme = ":/Default.scheme";
const char* const kSuffix = ".scheme";

QString settingScheme()
{
    return QSettings()
        .value(QLatin1String(kSchemeSetting), QLatin1String(BrellixScheme::kDefaultScheme))
        .toString();
}

// A scheme name that names a file inside the Schemes folder: not empty, no separator, no "..".
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

template <class T>
zul::refptr<T> translatorOf(const zul::refptr<Property>& property)
{
    return property ? property->translatorAs<T>() : zul::refptr<T>();
}

QString textOf(const zul::refptr<Property>& property)
{
    const zul::refptr<StringTranslator> text = translatorOf<StringTranslator>(property);
    return text ? text->string() : QString();
}

void setText(const zul::refptr<Property>& property, const QString& text)
{
    if (const zul::refptr<StringTranslator> t = translatorOf<StringTranslator>(property))
        t->setString(text);
}

void setEditable(const zul::refptr<Property>& property, bool editable)
{
    const zul::refptr<TwoStateTranslator> t = translatorOf<TwoStateTranslator>(property);
    if (t && t->editable() != editable)
        t->setEditable(editable);
}

// An action that is on and editable is taken (and switched off again); false otherwise.
bool takeTrigger(const zul::refptr<Property>& property)
{
    const zul::refptr<TwoStateTranslator> t = translatorOf<TwoStateTranslator>(property);
    if (!t || !t->state() || !t->editable())
        return false;
    t->setState(false);
    return true;
}

// Appends the lines of the scheme children below `listPath`: a child that is a property gives
// "<path>\t<text>", one that is a node with its own child list is walked the same way.
void appendSchemeLines(StateMap& map, const std::string& listPath, QByteArray& out, int depth)
{
    const zul::refptr<Property> list = map.findProperty(listPath);
    const zul::refptr<ChildListTranslator> children = translatorOf<ChildListTranslator>(list);
    if (!children || depth > 16)
        return;
    for (const QString& child : children->children()) {
        const std::string path = child.toStdString();
        const zul::refptr<Property> property = map.findProperty(path);
        if (property && property->translator()) {
            out += child.toUtf8() + '\t' + property->translator()->toString().toUtf8() + '\n';
        } else {
            appendSchemeLines(map, path + "/children", out, depth + 1);
        }
    }
}

} // namespace

BrellixScheme::BrellixScheme(StateNode* parent, StateMap* stateMap, const QString& skinDirectory)
    : StateNode(parent, "Scheme", stateMap, StateNode::AddToParent)
{
    // Loading the scheme changes properties the node observes, and their observers are reached
    // through weak references: a count held meanwhile keeps those from ending the node before
    // its owner takes it.
    incrementRefCount();
    createProperties();
    setSkinDirectory(skinDirectory);
    decrementRefCount();
}

BrellixScheme::~BrellixScheme()
{
    m_colorList.reset();
    m_select.reset();
    m_save.reset();
    m_new.reset();
    m_duplicate.reset();
    m_delete.reset();
    m_applyChange.reset();
}

void BrellixScheme::createProperties()
{
    m_select = createProperty("Select", State::makeStringList(QStringList()), Observe);
    m_save = createProperty("Save", State::createEmptyString(), Observe | Persistent);
    m_new = createProperty("New", State::createEmptyString(), Observe | Persistent);
    m_duplicate = createProperty("Duplicate", State::createEmptyString(), Observe | Persistent);
    m_delete = createProperty("Delete", State::makeActionTrigger("", ""), Observe | Persistent);
    m_applyChange =
        createProperty("ApplyChange", State::makeActionTrigger("", ""), Observe | Persistent);
    m_colorList = createProperty("ColorList", State::makeStringList(QStringList()), 0);

    // The pads' colours until a scheme file sets them (existing properties keep their identity).
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    auto setColour = [&map](const QString& path, const QColor& colour) {
        map->getProperty(path.toStdString())->setState(State::createColor(colour));
    };
    const QColor light(0xC0, 0xC0, 0xC0);
    const QColor dark(0x80, 0x80, 0x80);
    for (int i = 1; i <= 8; ++i) {
        setColour(QStringLiteral("/Scheme/ActionPanel/PadPalette/Color%1").arg(i), light);
        setColour(QStringLiteral("/Scheme/Decks/DrumDeck/PadArea/Pad/Color%1").arg(i), light);
        setColour(
            QStringLiteral("/Scheme/Decks/ClipDeck/ClipArea/Clip/Color%1").arg((i - 1) % 4 + 1),
            light);
    }
    setColour(QStringLiteral("/Scheme/Decks/DrumDeck/PadArea/Pad/Muted"), dark);
    setColour(QStringLiteral("/Scheme/Decks/DrumDeck/PadArea/Pad/Pattern"), dark);
    setColour(QStringLiteral("/Scheme/Decks/DrumDeck/PadArea/Pad/PatternActive"), light);
}

QString BrellixScheme::schemeFilePath(const QString& name) const
{
    return QStringLiteral("%1/Schemes/%2%3").arg(m_skinDirectory, name, QLatin1String(kSuffix));
}

void BrellixScheme::setSkinDirectory(const QString& skinDirectory)
{
    if (!skinDirectory.isEmpty())
        m_skinDirectory = skinDirectory;
    if (m_skinDirectory.isEmpty())
        return;
    QStringList names;
    const QDir schemes(QDir(m_skinDirectory).filePath(QStringLiteral("Schemes")));
    for (const QString& file : schemes.entryList({QLatin1String("*") + QLatin1String(kSuffix)},
                                                 QDir::Files, QDir::Name | QDir::IgnoreCase))
        names.append(file.left(file.size() - int(qstrlen(kSuffix))));
    m_schemeNames = names;

    int index = static_cast<int>(names.indexOf(settingScheme()));
    if (index < 0)
        index = static_cast<int>(names.indexOf(QLatin1String(kDefaultScheme)));
    if (!names.isEmpty() && index >= 0 && m_select)
        m_select->setState(State::makeStringList(index, index, names, false));
}

// ---- Observer
// ---------------------------------------------------------------------------------------

void BrellixScheme::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_select.get())
        onSelect();
    else if (property == m_save.get())
        onSave();
    else if (property == m_new.get())
        onNew();
    else if (property == m_duplicate.get())
        onDuplicate();
    else if (property == m_delete.get())
        onDelete();
    else if (property == m_applyChange.get())
        onApplyChange();
}

void BrellixScheme::onSelect()
{
    const zul::refptr<StringListTranslator> select = translatorOf<StringListTranslator>(m_select);
    if (!select)
        return;
    const QString name = select->string();
    QSettings().setValue(QLatin1String(kSchemeSetting), name);
    const bool isDefault = name == QLatin1String(kDefaultScheme);
    setEditable(m_delete, !isDefault);
    setEditable(m_applyChange, !isDefault);
    if (m_schemeNames.isEmpty()) {
        qCWarning(lcBrellixGui) << "Could not find any scheme file";
        return;
    }
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const QString chosen = settingScheme();
    if (!isPlainName(chosen))
        qCWarning(lcBrellixGui) << "Scheme setting names no scheme file:" << chosen;
    QString path = isPlainName(chosen) ? schemeFilePath(chosen) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = QLatin1String(kFallbackScheme);
    if (!loadSchemeFile(path, map.get(), QString(), m_colorList.get(),
                        QLatin1String(kColorPattern))) {
        qCWarning(lcBrellixGui) << "Scheme file could not be loaded from:" << path;
        return;
    }
    Property* scratch = map->getProperty(kScratchChildren);
    if (loadSchemeFile(path, map.get(), QString(), scratch, QLatin1String(kAnyPattern), false)) {
        const zul::refptr<StringListTranslator> keys =
            scratch->translatorAs<StringListTranslator>();
        map->getProperty(kSchemeChildren)
            ->setState(State::makeChildList(keys ? keys->entries() : QStringList()));
    }
}

void BrellixScheme::onSave()
{
    const QString value = textOf(m_save);
    if (value.isEmpty())
        return;
    // Written only to an absolute path that does not climb out of its folders.
    if (!QDir::isAbsolutePath(value) ||
        value.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        qCWarning(lcBrellixGui) << "Scheme not saved: the path must be absolute without \"..\":"
                                << value;
        return;
    }
    zul::refptr<StateMap> map = stateMap();
    if (map)
        writeSchemeFile(value, map.get());
    setSkinDirectory(QString());
}

void BrellixScheme::onNew()
{
    const QString value = textOf(m_new);
    if (value.isEmpty() || value == QLatin1String(kDefaultScheme))
        return;
    if (!isPlainName(value)) {
        qCWarning(lcBrellixGui) << "Scheme name refused:" << value;
        return;
    }
    const zul::refptr<StringListTranslator> select = translatorOf<StringListTranslator>(m_select);
    if (!select)
        return;
    const int defaultIndex =
        static_cast<int>(select->entries().indexOf(QLatin1String(kDefaultScheme)));
    if (defaultIndex < 0)
        return;
    select->setIndex(defaultIndex);
    setText(m_duplicate, value);
    setText(m_new, QString());
}

void BrellixScheme::onDuplicate()
{
    const QString value = textOf(m_duplicate);
    if (value.isEmpty() || value == QLatin1String(kDefaultScheme))
        return;
    QString fileName = value;
    QString schemeName = value;
    if (value.endsWith(QLatin1String(kSuffix)))
        schemeName = value.left(value.lastIndexOf(QLatin1String(kSuffix)));
    else
        fileName = value + QLatin1String(kSuffix);
    if (!isPlainName(schemeName) || schemeName == QLatin1String(kDefaultScheme)) {
        qCWarning(lcBrellixGui) << "Scheme name refused:" << value;
        setText(m_duplicate, QString());
        return;
    }
    zul::refptr<StateMap> map = stateMap();
    if (map)
        writeSchemeFile(QStringLiteral("%1/Schemes/%2").arg(m_skinDirectory, fileName), map.get());
    QSettings().setValue(QLatin1String(kSchemeSetting), schemeName);
    setSkinDirectory(QString());
    setText(m_duplicate, QString());
}

void BrellixScheme::onDelete()
{
    if (!takeTrigger(m_delete))
        return;
    const zul::refptr<StringListTranslator> select = translatorOf<StringListTranslator>(m_select);
    const QString name = select ? select->string() : QString();
    if (name == QLatin1String(kDefaultScheme) || !isPlainName(name))
        return;
    QFile file(schemeFilePath(name));
    if (file.exists() && file.remove())
        setSkinDirectory(QString());
}

void BrellixScheme::onApplyChange()
{
    if (!takeTrigger(m_applyChange))
        return;
    const zul::refptr<StringListTranslator> select = translatorOf<StringListTranslator>(m_select);
    const QString name = select ? select->string() : QString();
    zul::refptr<StateMap> map = stateMap();
    if (name == QLatin1String(kDefaultScheme) || !isPlainName(name) || !map)
        return;
    writeSchemeFile(schemeFilePath(name), map.get());
}

// ---- Files
// ---------------------------------------------------------------------------------------------

bool BrellixScheme::loadSchemeFile(const QString& path, StateMap* map, const QString& prefix,
                                   Property* listProperty, const QString& pattern, bool warn)
{
    QFile file(path);
    if (!map || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    if (file.size() > kMaxSchemeFileSize) {
        qCWarning(lcBrellixGui) << "Scheme file too large:" << path;
        return false;
    }
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    QStringList names;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QString trimmed = line.trimmed();
        const int gap =
            static_cast<int>(trimmed.indexOf(QRegularExpression(QStringLiteral("[ \t]"))));
        const QString key = (gap < 0 ? trimmed : trimmed.left(gap)).trimmed();
        const QString value = gap < 0 ? QString() : trimmed.mid(gap + 1).trimmed();
        if (key.isEmpty())
            continue;
        const QString fullKey = prefix + key;
        if (!fullKey.startsWith(QLatin1String(kSchemeRoot))) {
            if (warn)
                qCWarning(lcBrellixGui)
                    << "Scheme line outside" << kSchemeRoot << "skipped:" << key;
            continue;
        }
        const QColor color = ColorTranslator::colorFromString(value);
        if (!color.isValid()) {
            if (warn)
                qCWarning(lcBrellixGui) << "Scheme line without a colour skipped:" << key << value;
            continue;
        }
        Property* property = map->getProperty(fullKey.toStdString());
        if (property->getType() == StringTranslator::StateType) {
            if (warn)
                qCWarning(lcBrellixGui) << "Scheme line for a text property skipped:" << key;
            continue;
        }
        property->setState(State::createColor(color));
        if (const zul::refptr<ColorTranslator> colour = property->translatorAs<ColorTranslator>())
            colour->setString(value);
        if (!pattern.isEmpty() && whole.match(value).hasMatch())
            names.append(key);
    }
    if (listProperty)
        listProperty->setState(State::makeStringList(0, 0, names, false));
    return true;
}

bool BrellixScheme::writeSchemeFile(const QString& path, StateMap* map)
{
    if (!map)
        return false;
    QByteArray lines;
    appendSchemeLines(*map, kSchemeChildren, lines, 0);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines);
    return file.commit();
}
