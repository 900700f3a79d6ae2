// Colour schemes of a skin folder written by the test: listing and choosing schemes, their colours
// in "/Scheme/...", new, duplicated, overwritten and deleted schemes, and what bad files and names
// do (nothing, with a warning).
#include "app/BrellixScheme.h"

#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QByteArray kDefaultScheme = "# Default colours\n"
                                  "/Scheme/Pad/Color1 #eac532\n"
                                  "/Scheme/Pad/Color2\t#80e8823d\n"
                                  "/Scheme/Text blue\n";
const QByteArray kNightScheme = "/Scheme/Pad/Color1 #102030\n"
                                "/Scheme/Pad/Color2 #405060\n"
                                "/Scheme/Text navy\n";

class SchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
        QSettings().clear();
        map->setIdleThread(QThread::currentThreadId());
        ASSERT_TRUE(dir.writeFile(QStringLiteral("Skin/Schemes/Default.scheme"), kDefaultScheme));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("Skin/Schemes/Night.scheme"), kNightScheme));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("Skin/Schemes/notes.txt"), "not a scheme"));
    }
    void TearDown() override
    {
        scheme.reset();
        skin.reset();
    }

    void build()
    {
        skin = zul::make_ref<RefcountedStateNode>(nullptr, "Skin", map.get());
        scheme = zul::refptr<BrellixScheme>(new BrellixScheme(skin.get(), map.get(), skinPath()));
    }
    QString skinPath() const { return dir.filePath(QStringLiteral("Skin")); }
    QString schemeFile(const QString& name) const
    {
        return dir.filePath(QStringLiteral("Skin/Schemes/") + name);
    }

    template <class T>
    zul::refptr<T> translator(const char* path)
    {
        return map->getProperty(path)->translatorAs<T>();
    }
    QString colour(const char* path)
    {
        auto c = translator<ColorTranslator>(path);
        return c ? c->toString() : QStringLiteral("<none>");
    }
    zul::refptr<StringListTranslator> select()
    {
        return translator<StringListTranslator>("/Skin/Scheme/Select");
    }
    void setText(const char* path, const QString& value)
    {
        translator<StringTranslator>(path)->setString(value);
    }
    QStringList entries(const char* path)
    {
        auto list = translator<StringListTranslator>(path);
        return list ? list->entries() : QStringList{QStringLiteral("<none>")};
    }
    QString settingScheme() const { return QSettings().value(QStringLiteral("Scheme")).toString(); }

    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<RefcountedStateNode> skin;
    zul::refptr<BrellixScheme> scheme;
};

} // namespace

TEST_F(SchemeTest, ListsTheSkinsSchemesAndLoadsTheDefault)
{
    build();
    EXPECT_EQ(select()->entries(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Night")}));
    EXPECT_EQ(select()->string(), QStringLiteral("Default"));
    EXPECT_EQ(settingScheme(), QStringLiteral("Default"));
    EXPECT_FALSE(translator<ActionTriggerTranslator>("/Skin/Scheme/Delete")->editable());
    EXPECT_FALSE(translator<ActionTriggerTranslator>("/Skin/Scheme/ApplyChange")->editable());
    EXPECT_EQ(colour("/Scheme/Pad/Color1"), QStringLiteral("#ffeac532"));
    EXPECT_EQ(colour("/Scheme/Pad/Color2"), QStringLiteral("#80e8823d"));
    EXPECT_EQ(colour("/Scheme/Text"), QStringLiteral("#ff0000ff"));
    // Keys in file order; colour names are children but not hexadecimal colours.
    EXPECT_EQ(translator<ChildListTranslator>("/Scheme/children")->children(),
              (QStringList{QStringLiteral("/Scheme/Pad/Color1"),
                           QStringLiteral("/Scheme/Pad/Color2"), QStringLiteral("/Scheme/Text")}));
    EXPECT_EQ(
        entries("/Skin/Scheme/ColorList"),
        (QStringList{QStringLiteral("/Scheme/Pad/Color1"), QStringLiteral("/Scheme/Pad/Color2")}));
}

TEST_F(SchemeTest, AChosenSchemeIsLoadedAndRememberedForTheNextStart)
{
    build();
    select()->setIndex(1);
    EXPECT_EQ(settingScheme(), QStringLiteral("Night"));
    EXPECT_TRUE(translator<ActionTriggerTranslator>("/Skin/Scheme/Delete")->editable());
    EXPECT_EQ(colour("/Scheme/Pad/Color1"), QStringLiteral("#ff102030"));
    EXPECT_EQ(colour("/Scheme/Text"), QStringLiteral("#ff000080"));

    // The next start selects it again; a setting naming a scheme that is gone falls back.
    scheme.reset();
    build();
    EXPECT_EQ(select()->string(), QStringLiteral("Night"));
    QSettings().setValue(QStringLiteral("Scheme"), QStringLiteral("Gone"));
    scheme.reset();
    build();
    EXPECT_EQ(select()->string(), QStringLiteral("Default"));
}

TEST_F(SchemeTest, DuplicateAndNewStoreColoursUnderANewName)
{
    build();
    select()->setIndex(1);
    for (const QString& value : {QStringLiteral("Mine.scheme"), QStringLiteral("Mine2")}) {
        SCOPED_TRACE(value.toStdString());
        setText("/Skin/Scheme/Duplicate", value);
        EXPECT_TRUE(translator<StringTranslator>("/Skin/Scheme/Duplicate")->string().isEmpty());
    }
    EXPECT_EQ(select()->entries(), (QStringList{QStringLiteral("Default"), QStringLiteral("Mine"),
                                                QStringLiteral("Mine2"), QStringLiteral("Night")}));
    EXPECT_EQ(select()->string(), QStringLiteral("Mine2"));
    QFile mine(schemeFile(QStringLiteral("Mine.scheme")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("/Scheme/Pad/Color1\t#ff102030\n"
                                         "/Scheme/Pad/Color2\t#ff405060\n"
                                         "/Scheme/Text\t#ff000080\n"));

    // New: the default colours stored under the name.
    setText("/Skin/Scheme/New", QStringLiteral("Party"));
    EXPECT_TRUE(translator<StringTranslator>("/Skin/Scheme/New")->string().isEmpty());
    EXPECT_EQ(select()->string(), QStringLiteral("Party"));
    EXPECT_EQ(colour("/Scheme/Pad/Color1"), QStringLiteral("#ffeac532"));
    EXPECT_TRUE(QFile::exists(schemeFile(QStringLiteral("Party.scheme"))));
}

TEST_F(SchemeTest, ApplyChangeAndDeleteWorkOnTheSelectedSchemeButNeverOnDefault)
{
    build();
    const QByteArray defaultBefore = dir.readFile(QStringLiteral("Skin/Schemes/Default.scheme"));
    // Not editable while Default is selected: nothing happens.
    translator<ActionTriggerTranslator>("/Skin/Scheme/Delete")->trigger();
    translator<ActionTriggerTranslator>("/Skin/Scheme/ApplyChange")->trigger();
    EXPECT_EQ(dir.readFile(QStringLiteral("Skin/Schemes/Default.scheme")), defaultBefore);
    setText("/Skin/Scheme/New", QStringLiteral("Default"));
    setText("/Skin/Scheme/Duplicate", QStringLiteral("Default"));
    setText("/Skin/Scheme/Duplicate", QStringLiteral("Default.scheme"));
    EXPECT_EQ(dir.readFile(QStringLiteral("Skin/Schemes/Default.scheme")), defaultBefore);

    select()->setIndex(1);
    translator<ColorTranslator>("/Scheme/Pad/Color1")->setString(QStringLiteral("#ff010203"));
    translator<ActionTriggerTranslator>("/Skin/Scheme/ApplyChange")->trigger();
    EXPECT_TRUE(dir.readFile(QStringLiteral("Skin/Schemes/Night.scheme"))
                    .startsWith("/Scheme/Pad/Color1\t#ff010203\n"));

    translator<ActionTriggerTranslator>("/Skin/Scheme/Delete")->trigger();
    EXPECT_FALSE(QFile::exists(schemeFile(QStringLiteral("Night.scheme"))));
    EXPECT_EQ(select()->entries(), QStringList{QStringLiteral("Default")});
    EXPECT_EQ(select()->string(), QStringLiteral("Default"));
    EXPECT_EQ(colour("/Scheme/Pad/Color1"), QStringLiteral("#ffeac532"));
}

TEST_F(SchemeTest, SaveWritesToAnAbsolutePathOnly)
{
    build();
    const QString target = dir.filePath(QStringLiteral("export/colours.txt"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("export"))));
    setText("/Skin/Scheme/Save", target);
    EXPECT_TRUE(dir.readFile(QStringLiteral("export/colours.txt"))
                    .startsWith("/Scheme/Pad/Color1\t#ffeac532\n"));

    qbtest::LogCapture log;
    for (const QString& refused :
         {QStringLiteral("relative.txt"), dir.filePath(QStringLiteral("export/../escaped.txt"))}) {
        setText("/Skin/Scheme/Save", refused);
        EXPECT_FALSE(QFile::exists(refused)) << refused.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Scheme not saved")), 2);
}

TEST_F(SchemeTest, NamesThatLeaveTheSchemesFolderAreRefused)
{
    build();
    qbtest::LogCapture log;
    for (const QString& name :
         {QStringLiteral("../Escaped"), QStringLiteral("sub/Name"), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        setText("/Skin/Scheme/Duplicate", name);
        setText("/Skin/Scheme/New", name);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Skin/Escaped.scheme"))));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("Skin/Schemes/sub"))).exists());
    EXPECT_EQ(select()->entries(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Night")}));
    EXPECT_GE(log.count(QtWarningMsg, QStringLiteral("Scheme name refused")), 6);
}

TEST_F(SchemeTest, BadLinesAreSkippedWithAWarning)
{
    map->getProperty("/Scheme/Label")->setState(State::makeString(QStringLiteral("text")));
    map->getProperty("/Client/Quit")->setState(State::makeTwoState(false, false, "", "", true));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("Skin/Schemes/Default.scheme"),
                              "/Scheme/Good #010203\n"
                              "/Client/Quit #ffffff\n"
                              "/Scheme/NoColour\n"
                              "/Scheme/Nonsense notacolour\n"
                              "/Scheme/Label #112233\n"
                              "   # x\n"
                              "\n"));
    qbtest::LogCapture log;
    build();
    EXPECT_EQ(colour("/Scheme/Good"), QStringLiteral("#ff010203"));
    EXPECT_EQ(map->getProperty("/Client/Quit")->getType(), 1);
    EXPECT_EQ(map->getProperty("/Scheme/NoColour")->getType(), -1);
    EXPECT_EQ(map->getProperty("/Scheme/Nonsense")->getType(), -1);
    EXPECT_EQ(translator<StringTranslator>("/Scheme/Label")->string(), QStringLiteral("text"));
    // A line of a blank, "#", a blank and x is the key "#" (outside "/Scheme/").
    EXPECT_EQ(translator<ChildListTranslator>("/Scheme/children")->children(),
              QStringList{QStringLiteral("/Scheme/Good")});
    EXPECT_EQ(log.warnings().size(), 5) << log.warnings().join('\n').toStdString();
}

TEST_F(SchemeTest, WithoutSchemeFilesTheColoursStay)
{
    ASSERT_TRUE(QFile::remove(schemeFile(QStringLiteral("Default.scheme"))));
    ASSERT_TRUE(QFile::remove(schemeFile(QStringLiteral("Night.scheme"))));
    qbtest::LogCapture log;
    build();
    EXPECT_TRUE(select()->entries().isEmpty());
    EXPECT_EQ(map->getProperty("/Scheme/Pad/Color1")->getType(), -1);
    EXPECT_FALSE(BrellixScheme::loadSchemeFile(schemeFile(QStringLiteral("none.scheme")), map.get(),
                                               QString(), nullptr, QString()));
}

TEST_F(SchemeTest, PadColoursStartLightGreyBeforeAnySchemeFile)
{
    ASSERT_TRUE(QFile::remove(schemeFile(QStringLiteral("Default.scheme"))));
    ASSERT_TRUE(QFile::remove(schemeFile(QStringLiteral("Night.scheme"))));
    // A property made earlier (by a pad model, say) takes the default, keeping its identity.
    Property* early = map->getProperty("/Scheme/ActionPanel/PadPalette/Color3");
    build();
    EXPECT_EQ(map->getProperty("/Scheme/ActionPanel/PadPalette/Color3"), early);
    const struct
    {
        const char* path;
        QRgb rgba;
    } colours[] = {{"/Scheme/ActionPanel/PadPalette/Color1", 0xFFC0C0C0},
                   {"/Scheme/ActionPanel/PadPalette/Color3", 0xFFC0C0C0},
                   {"/Scheme/ActionPanel/PadPalette/Color8", 0xFFC0C0C0},
                   {"/Scheme/Decks/DrumDeck/PadArea/Pad/Color5", 0xFFC0C0C0},
                   {"/Scheme/Decks/ClipDeck/ClipArea/Clip/Color4", 0xFFC0C0C0},
                   {"/Scheme/Decks/DrumDeck/PadArea/Pad/Muted", 0xFF808080},
                   {"/Scheme/Decks/DrumDeck/PadArea/Pad/Pattern", 0xFF808080},
                   {"/Scheme/Decks/DrumDeck/PadArea/Pad/PatternActive", 0xFFC0C0C0}};
    for (const auto& c : colours) {
        const zul::refptr<ColorTranslator> colour = translator<ColorTranslator>(c.path);
        ASSERT_TRUE(colour) << c.path;
        EXPECT_EQ(colour->color().rgba(), c.rgba) << c.path;
    }
}
