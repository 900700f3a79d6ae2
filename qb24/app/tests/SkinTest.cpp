// Which skin folder is in force for skin folders the test writes (the option "skindir", the
// folder of BRELLIX_GUI_SKINS_DIRECTORY, "/Configuration/Skin", the setting "Skin", the built-in
// skins) and the URL of its entry file; choosing a skin in "Select" stores it and asks for a
// reload once.
#include "app/BrellixSkin.h"

#include "app/CommandLineArgumentParser.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"
#include "testsupport/TempDir.h"

#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("settings")));
        QSettings().clear();
        qunsetenv("BRELLIX_GUI_SKINS_DIRECTORY");
        map->setIdleThread(QThread::currentThreadId());
        for (const char* skin : {"Skins/QB21", "Skins/ZULDJ", "Skins/Mine", "Other/Night", "Plain",
                                 "Fallback/ZULDJ", "Lonely/QB21"}) {
            ASSERT_TRUE(dir.writeFile(QLatin1String(skin) + QStringLiteral("/main.qml"),
                                      "import QtQuick 2.0\nItem {}\n"));
        }
    }
    void TearDown() override
    {
        skin.reset();
        gui.reset();
        parser.reset();
        qunsetenv("BRELLIX_GUI_SKINS_DIRECTORY");
    }

    void setOptions(const QStringList& options)
    {
        parser.reset();
        parser = std::make_unique<CommandLineArgumentParser>();
        parser->configureAndParse(QStringList{QStringLiteral("QB24")} + options);
        parser->publish();
    }
    void build()
    {
        gui = zul::make_ref<RefcountedStateNode>(nullptr, "GUI", map.get());
        skin = zul::refptr<BrellixSkin>(new BrellixSkin(gui.get(), map.get()));
        skin->createSelectProperty();
    }
    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }

    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    std::unique_ptr<CommandLineArgumentParser> parser;
    zul::refptr<RefcountedStateNode> gui;
    zul::refptr<BrellixSkin> skin;
};

} // namespace

TEST_F(SkinTest, TheSkinFolderInForce)
{
    const struct
    {
        const char* what;
        const char* skindir;        // relative to the test folder; null: option not given
        const char* skinsDirectory; // BRELLIX_GUI_SKINS_DIRECTORY, relative; null: unset
        const char* configured;     // "/Configuration/Skin"; null: none
        const char* setting;        // user setting "Skin"; null: none
        const char* expected;       // relative folder, or a resource path starting with ":"
    } cases[] = {
        {"entry file of a skin inside Skins", "Skins/Mine/main.qml", nullptr, "QB21", nullptr,
         "Skins/Mine"},
        {"a folder is used whole", "Other/Night", nullptr, "QB21", nullptr, "Other/Night"},
        {"entry file outside Skins is used whole", "Plain/main.qml", nullptr, "QB21", nullptr,
         "Plain/main.qml"},
        {"a missing skindir falls back without the configuration", "Nowhere/main.qml", "Skins",
         "QB21", "Mine", "Skins/Mine"},
        {"the configuration names the skin in the folder", nullptr, "Skins", "QB21", "Mine",
         "Skins/QB21"},
        {"the setting names it without configuration", nullptr, "Skins", nullptr, "Mine",
         "Skins/Mine"},
        {"a skin missing in the folder falls back to ZULDJ there", nullptr, "Fallback", "QB21",
         nullptr, "Fallback/ZULDJ"},
        {"the folder replaces the built-in skins", nullptr, "Lonely", nullptr, "QB21",
         "Lonely/QB21"},
        {"built-in skin named by the configuration", nullptr, nullptr, "QB21", "Mine",
         ":/Skins/QB21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        QSettings().clear();
        if (c.setting)
            QSettings().setValue(QStringLiteral("Skin"), QLatin1String(c.setting));
        setOptions(c.skindir ? QStringList{QStringLiteral("-skindir"), path(c.skindir)}
                             : QStringList());
        if (c.skinsDirectory)
            qputenv("BRELLIX_GUI_SKINS_DIRECTORY", path(c.skinsDirectory).toUtf8());
        map->getProperty("/Configuration/Skin")
            ->setState(State::makeString(c.configured ? QLatin1String(c.configured) : QString()));
        build();

        const bool builtIn = c.expected[0] == ':';
        const QString expected = builtIn ? QLatin1String(c.expected) : path(c.expected);
        EXPECT_EQ(QDir::cleanPath(skin->skinDirectory().path()), expected);
        if (builtIn) {
            EXPECT_EQ(skin->mainQmlUrl(), QUrl(QStringLiteral("qrc:/Skins/QB21/main.qml")));
        } else if (!expected.endsWith(QLatin1String(".qml"))) {
            EXPECT_EQ(skin->mainQmlUrl(),
                      QUrl::fromLocalFile(expected + QStringLiteral("/main.qml")));
        }
    }
}

TEST_F(SkinTest, ChoosingASkinStoresItAndAsksForOneReload)
{
    // As on the unit: the configuration names the skin, the setting one that is not built in.
    map->getProperty("/Configuration/Skin")->setState(State::makeString(QStringLiteral("QB21")));
    QSettings().setValue(QStringLiteral("Skin"), QStringLiteral("NotBuiltIn"));
    build();
    auto select = map->getProperty("/GUI/Skin/Select")->translatorAs<StringListTranslator>();
    ASSERT_TRUE(select);
    EXPECT_EQ(select->entries(), QStringList{QStringLiteral("QB21")});
    EXPECT_EQ(select->index(), -1);

    QSignalSpy reloads(skin.get(), &BrellixSkin::skinChanged);
    select->setIndex(0);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("Skin")).toString(), QStringLiteral("QB21"));
    // The entry in force again: nothing to do.
    select->setIndex(0);
    map->getProperty("/GUI/Skin/Select")
        ->setState(State::makeStringList(0, 0, {QStringLiteral("QB21")}, false));
    EXPECT_EQ(reloads.count(), 1);
}
