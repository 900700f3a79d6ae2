// Preferences and profiles on a real state map, with profile files in a temporary folder: the
// variant-dependent tree, the hold buttons, reset-all, saving and loading the profile sets, and the
// profile actions with their refusal of names that are no file names.
#include "didiro/BrellixTimer.h"
#include "didiro/mixer/EmbeddedPreferencesControl.h"
#include "didiro/mixer/PreferencesControl.h"
#include "didiro/mixer/ProfilePreferencesControl.h"
#include "didiro/mixer/ProfilesControl.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/TempDir.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class Preferences : public ::testing::Test
{
protected:
    void build(const std::vector<std::pair<const char*, const char*>>& configuration)
    {
        ASSERT_TRUE(dir.isValid());
        map = new BrellixStateMap(new BrellixTranslatorFactory);
        for (const auto& entry : configuration)
            setText(std::string("/Configuration/") + entry.first,
                    QString::fromLatin1(entry.second));
        setText("/Client/Locations/UserProfilesLocation", dir.filePath(QStringLiteral("profiles")));
        setText("/Client/Librarian/DevicesController/CurrentDevice",
                dir.filePath(QStringLiteral("drive")));
        setText("/Client/Librarian/DevicesController/CurrentDeviceName", QStringLiteral("USB1"));
        timer = new BrellixTimer(map.get(), 2);
        client = new RefcountedStateNode(nullptr, "Client", map.get());
        preferences = new PreferencesControl(client.get(), map.get(), timer.get());
        client->addChild(preferences.get());
    }
    void TearDown() override
    {
        if (preferences)
            preferences->detachFromParent(true);
    }

    void setText(const std::string& path, const QString& text)
    {
        Property* p = map->getProperty(path);
        if (p->getType() != 8)
            p->requestState(State::createEmptyString(), true);
        p->translatorAs<StringTranslator>()->setString(text);
    }
    Property* at(const std::string& path) { return map->getProperty(path); }
    Property* pref(const std::string& name) { return at("/Client/Preferences/" + name); }
    Property* profile(const std::string& name) { return at("/Client/Preferences/Profile/" + name); }
    bool exists(const std::string& path) { return bool(map->findProperty(path)); }
    void press(Property* p, bool on) { p->translatorAs<TwoStateTranslator>()->setState(on); }
    QStringList list()
    {
        return profile("ProfileList")->translatorAs<StringListTranslator>()->entries();
    }
    int listIndex()
    {
        return profile("ProfileList")->translatorAs<StringListTranslator>()->index();
    }
    // Selects the entry of the profile `name` (shown with or without the drive's suffix).
    void select(const QString& name)
    {
        const QStringList entries = list();
        for (int i = 0; i < entries.size(); ++i) {
            if (profiles()->stripDeviceSuffix(entries.at(i)) == name)
                profile("ProfileList")->translatorAs<StringListTranslator>()->setIndex(i);
        }
    }
    QString profileFile(const QString& name)
    {
        return dir.filePath(QStringLiteral("profiles/") + name + QStringLiteral(".profile"));
    }
    ProfilesControl* profiles() { return preferences->profiles(); }

    qbtest::TempDir dir;
    zul::refptr<BrellixStateMap> map;
    zul::refptr<BrellixTimer> timer;
    zul::refptr<RefcountedStateNode> client;
    zul::refptr<PreferencesControl> preferences;
};

} // namespace

TEST(PreferencesRampDown, NamesFollowTheConfiguration)
{
    using Names = std::vector<std::string>;
    const struct
    {
        bool perLayer, perDeck, layers;
        unsigned decks;
        Names expected;
    } table[] = {
        {false, true, true, 2, {"RampDownTime"}},
        {false, true, false, 2, {"RampDownTime/DeckLeft", "RampDownTime/DeckRight"}},
        {true,
         false,
         false,
         4,
         {"RampDownTime/Deck1", "RampDownTime/Deck2", "RampDownTime/Deck3", "RampDownTime/Deck4"}},
        {false, false, false, 4, {"RampDownTime"}},
    };
    for (const auto& row : table)
        EXPECT_EQ(
            PreferencesControl::rampDownNames(row.perLayer, row.perDeck, row.layers, row.decks),
            row.expected);
}

TEST_F(Preferences, PlayerWithoutMixerHasEmbeddedAndPlainMixerNodes)
{
    build({{"Player", "true"}, {"HasMixer", "false"}, {"NumberOfDecks", "2"}});
    EXPECT_TRUE(preferences->embedded());
    EXPECT_TRUE(exists("/Client/Preferences/LayerB"));
    EXPECT_TRUE(exists("/Client/Preferences/FaderCurve"));
    EXPECT_TRUE(exists("/Client/Preferences/PlayerJogColorA"));
    EXPECT_FALSE(exists("/Client/Preferences/LayerViewMode"));
    EXPECT_TRUE(exists("/Client/Preferences/DeckPreferences/SkipProtection"));
    EXPECT_TRUE(exists("/Client/Preferences/Scratching/NudgeScaling"));
    EXPECT_NEAR(pref("TempoMinLimit")->translatorAs<NormalizedFloatTranslator>()->unnormalized(),
                30.0f, 1e-3);
    EXPECT_NEAR(pref("TempoMaxLimit")->translatorAs<NormalizedFloatTranslator>()->unnormalized(),
                250.0f, 1e-3);
    EXPECT_NEAR(
        pref("DrumDeckQuantTolerance")->translatorAs<NormalizedFloatTranslator>()->unnormalized(),
        30.0f, 0.6);
    EXPECT_TRUE(pref("SyncToExternal")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(pref("ScratchSensivity")->translatorAs<StringListTranslator>()->string(),
              QStringLiteral("5"));
}

TEST_F(Preferences, HoldButtonStepsWithinTheRangeUntilReleased)
{
    build({{"Player", "true"}});
    auto value = pref("MBCInputCompensation")->translatorAs<IntegerTranslator>();
    value->setUnnormalized(299);
    press(pref("MBCInputCompensationIncrease"), true); // steps at once
    EXPECT_EQ(value->unnormalizedValue(), 300);
    EXPECT_EQ(timer->receiverCount(), 1);
    press(pref("MBCInputCompensationIncrease"), false);
    EXPECT_EQ(timer->receiverCount(), 0);
    press(pref("MBCInputCompensationIncrease"), true);
    EXPECT_EQ(value->unnormalizedValue(), 300); // the range holds it
    press(pref("MBCInputCompensationIncrease"), false);
}

TEST_F(Preferences, ResetAllResetsOnlyItsShare)
{
    build({{"Player", "true"}});
    press(pref("CueExclusive"), false);
    pref("NudgeSensitivity")->translatorAs<StringListTranslator>()->setIndex(0);
    press(pref("LayerB"), false);
    profile("Application/Name")
        ->translatorAs<StringTranslator>()
        ->setString(QStringLiteral("Mine"));
    press(pref("ResetAll"), true);
    EXPECT_FALSE(pref("CueExclusive")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(pref("NudgeSensitivity")->translatorAs<StringListTranslator>()->index(), 2);
    EXPECT_TRUE(pref("LayerB")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_TRUE(profile("Application/Name")->translatorAs<StringTranslator>()->string().isEmpty());
}

TEST_F(Preferences, CrashOnFreezeFollowsChangesAfterConstruction)
{
    PreferencesControl::setCrashOnFreeze(false);
    build({});
    EXPECT_FALSE(PreferencesControl::crashOnFreeze());
    press(pref("CrashOnFreeze"), false);
    press(pref("CrashOnFreeze"), true);
    EXPECT_TRUE(PreferencesControl::crashOnFreeze());
    PreferencesControl::setCrashOnFreeze(false);
}

TEST_F(Preferences, SavingTheApplicationSetWritesTheUserNodeOnly)
{
    build({});
    ProfilePreferencesControl* application = profiles()->applicationSet();
    profile("Application/PlayerColor2A")
        ->translatorAs<ColorTranslator>()
        ->setColor(QColor("#112233"));
    profile("Application/AutoPlay")->translatorAs<TwoStateTranslator>()->setState(true);
    const QString file = dir.filePath(QStringLiteral("out/set.profile"));
    ASSERT_TRUE(application->saveToFile(file));
    EXPECT_TRUE(profile("User/AutoPlay")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(profile("User/PlayerColor2A")->translatorAs<ColorTranslator>()->color(),
              QColor("#112233"));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject data =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.keys(), QStringList{QStringLiteral("User")});

    // Loading into the application set changes it, not the user set.
    profile("Application/AutoPlay")->translatorAs<TwoStateTranslator>()->setState(false);
    profile("User/AutoPlay")->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_TRUE(application->loadFromFile(file));
    EXPECT_TRUE(profile("Application/AutoPlay")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_FALSE(profile("User/AutoPlay")->translatorAs<TwoStateTranslator>()->state());
    EXPECT_TRUE(preferences->profiles()->applicationSet()->childListContains("Name"));

    // A file without "User" changes nothing.
    ASSERT_TRUE(dir.writeFile(QStringLiteral("other.profile"),
                              R"({"info":{"version":""},"data":{"Other":{}}})"));
    profile("Application/AutoPlay")->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_FALSE(application->loadFromFile(dir.filePath(QStringLiteral("other.profile"))));
    EXPECT_FALSE(profile("Application/AutoPlay")->translatorAs<TwoStateTranslator>()->state());

    application->resetToDefaults();
    EXPECT_EQ(profile("Application/PlayerColor2A")->translatorAs<ColorTranslator>()->color(),
              QColor("#2b84ef"));
    EXPECT_EQ(profile("Application/PlayerColor4B")->translatorAs<ColorTranslator>()->color(),
              QColor("#02c63e"));
}

TEST_F(Preferences, NewCopyDeleteAndTheListOfProfiles)
{
    build({});
    EXPECT_EQ(list(), QStringList{QStringLiteral("USB1")});
    press(profile("New"), true);
    press(profile("New"), true);
    EXPECT_TRUE(QFileInfo::exists(profileFile(QStringLiteral("My Profile"))));
    EXPECT_TRUE(QFileInfo::exists(profileFile(QStringLiteral("My Profile 1"))));
    EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile 1"));
    EXPECT_FALSE(profile("New")->translatorAs<TwoStateTranslator>()->state());

    // The folder's order puts "My Profile 1.profile" before "My Profile.profile"; the selected
    // entry shows the drive's name after the profile's, once.
    EXPECT_EQ(list(), (QStringList{QStringLiteral("USB1"), QStringLiteral("My Profile 1 (USB1)"),
                                   QStringLiteral("My Profile")}));
    EXPECT_EQ(listIndex(), 1);
    select(QStringLiteral("My Profile"));
    EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile"));
    EXPECT_EQ(list(), (QStringList{QStringLiteral("USB1"), QStringLiteral("My Profile 1"),
                                   QStringLiteral("My Profile (USB1)")}));
    profile("ProfileList")->translatorAs<StringListTranslator>()->setIndex(2);
    EXPECT_EQ(list().at(2), QStringLiteral("My Profile (USB1)"));

    press(profile("Copy"), true); // "My Profile" and "My Profile 1" exist: "My Profile 2"
    EXPECT_TRUE(QFileInfo::exists(profileFile(QStringLiteral("My Profile 2"))));
    EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile 2"));

    // Delete at index 3 of a four-entry list selects index 2 of the new list.
    profile("ProfileList")->translatorAs<StringListTranslator>()->setIndex(3);
    ASSERT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile"));
    press(profile("Delete"), true);
    EXPECT_FALSE(QFileInfo::exists(profileFile(QStringLiteral("My Profile"))));
    EXPECT_EQ(listIndex(), 2);

    // Nothing is deleted while the drive's profile is selected.
    profile("ProfileList")->translatorAs<StringListTranslator>()->setIndex(0);
    press(profile("Delete"), true);
    EXPECT_EQ(list().size(), 3);
}

TEST_F(Preferences, RenameMovesTheFileNeverOverAnotherAndRefusesBadNames)
{
    build({});
    press(profile("New"), true);
    press(profile("New"), true);
    select(QStringLiteral("My Profile"));
    ASSERT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile"));
    ASSERT_TRUE(QFile::exists(profileFile(QStringLiteral("My Profile"))));
    const QByteArray other = [&] {
        QFile f(profileFile(QStringLiteral("My Profile 1")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    auto rename = [&](const QString& name) {
        profile("EditProfileName")->translatorAs<StringTranslator>()->setString(name);
    };
    rename(QStringLiteral("Club"));
    EXPECT_FALSE(QFile::exists(profileFile(QStringLiteral("My Profile"))));
    EXPECT_TRUE(QFile::exists(profileFile(QStringLiteral("Club"))));
    EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("Club"));

    // Renaming to a taken name keeps the other profile and takes the next free number.
    rename(QStringLiteral("My Profile 1"));
    QFile f(profileFile(QStringLiteral("My Profile 1")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), other);
    EXPECT_FALSE(QFile::exists(profileFile(QStringLiteral("Club"))));
    EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile 2"));

    for (const char* bad : {"../escape", "a/b", "..", "x\\y"}) {
        const QStringList before =
            QDir(dir.filePath(QStringLiteral("profiles"))).entryList(QDir::Files);
        rename(QString::fromLatin1(bad));
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("profiles"))).entryList(QDir::Files), before)
            << bad;
        EXPECT_EQ(profiles()->currentProfileName(), QStringLiteral("My Profile 2")) << bad;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.profile"))));
}

TEST_F(Preferences, DeviceProfileNeedsAPlainDrivePath)
{
    build({});
    EXPECT_EQ(profiles()->deviceProfilePath(), dir.filePath(QStringLiteral("drive")) +
                                                   QStringLiteral("/Korvel Library/user.profile"));
    profile("EditDevicePath")
        ->translatorAs<StringTranslator>()
        ->setString(dir.path() + QStringLiteral("/../x"));
    EXPECT_TRUE(profiles()->deviceProfilePath().isEmpty());
    profile("EditDevicePath")->translatorAs<StringTranslator>()->setString(QString());

    press(profile("SaveApplicationProfile"), true);
    EXPECT_TRUE(QFile::exists(profiles()->deviceProfilePath()));
    EXPECT_FALSE(profile("SaveApplicationProfile")->translatorAs<TwoStateTranslator>()->state());
}

TEST_F(Preferences, ResetAllRestoresTheMixerPreferencesButKeepsCurveLimiterAndRecordingGain)
{
    const struct
    {
        std::vector<std::pair<const char*, const char*>> configuration;
        std::vector<const char*> extra; // the model's own preferences, reset too
    } models[] = {
        {{{"Player", "false"}}, {}},
        {{{"Player", "true"}, {"HasMixer", "true"}, {"Name", "LT09"}}, {"MicAttenuation"}},
        {{{"Player", "true"}, {"HasMixer", "true"}, {"Name", "LT05"}},
         {"Mic1Attenuation", "Mic2Attenuation"}},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.extra.size());
        build(model.configuration);
        auto value = [this](const char* name) {
            return pref(name)->translatorAs<NormalizedFloatTranslator>();
        };
        value("MasterLimiter")->setUnnormalized(8.0f);
        value("FaderCurve")->setUnnormalized(10.0f);
        value("RecordingGain")->setUnnormalized(5.0f);
        value("HeadphoneGain")->setUnnormalized(-4.0f);
        press(pref("EQType"), false);
        pref("EQHighXO")->translatorAs<StringListTranslator>()->setIndex(0);
        pref("EQLowXO")->translatorAs<StringListTranslator>()->setIndex(18);
        for (const char* name : model.extra)
            value(name)->setUnnormalized(-12.0f);
        press(pref("ResetAll"), true);
        EXPECT_TRUE(pref("EQType")->translatorAs<TwoStateTranslator>()->state());
        EXPECT_EQ(pref("EQHighXO")->translatorAs<StringListTranslator>()->string(), "2200 Hz");
        EXPECT_EQ(pref("EQLowXO")->translatorAs<StringListTranslator>()->string(), "220 Hz");
        EXPECT_NEAR(value("HeadphoneGain")->unnormalized(), 3.0f, 1e-3f);
        EXPECT_NEAR(value("MasterLimiter")->unnormalized(), 8.0f, 1e-3f);
        EXPECT_NEAR(value("FaderCurve")->unnormalized(), 10.0f, 1e-3f);
        EXPECT_NEAR(value("RecordingGain")->unnormalized(), 5.0f, 1e-3f);
        for (const char* name : model.extra)
            EXPECT_NEAR(value(name)->unnormalized(), -3.0f, 1e-3f) << name;
        preferences->detachFromParent(true);
        preferences.reset();
    }
}
