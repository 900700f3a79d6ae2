#include "GuiFixture.h"

#include "statemap/translators/TimeTranslator.h"
#include "tables/ShellConstants.h"
#include "testsupport/LogCapture.h"

#include <QEventLoop>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace guitest;

namespace {

class MainWindowTest : public GuiFixture
{
protected:
    void startUi()
    {
        buildDidiro();
        createGui();
        loadUi();
    }
    // A real mouse click in the middle of the item.
    void click(const char* objectName)
    {
        QQuickItem* target = item(objectName);
        ASSERT_NE(target, nullptr) << objectName;
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(gui.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

TEST_F(MainWindowTest, LoadsTheDefaultSkinIntoTheView)
{
    startUi();
    EXPECT_EQ(gui->source(), QUrl(QStringLiteral("qrc:/Skins/QB21/main.qml")));
    EXPECT_TRUE(gui->errors().isEmpty());
    EXPECT_TRUE(gui->qmlErrorString().isEmpty());
    EXPECT_EQ(gui->rootObject()->width(), 1280);
    EXPECT_EQ(gui->rootObject()->height(), 800);
    EXPECT_EQ(gui->title(), QStringLiteral("RK7300V Kestra"));
    // Both decks are there, without a track.
    EXPECT_EQ(textOf("deck1Title"), QStringLiteral("No track loaded"));
    EXPECT_EQ(textOf("deck2Title"), QStringLiteral("No track loaded"));
    EXPECT_EQ(textOf("deck1PlayState"), QStringLiteral("Pause"));
}

// A value written into the property tree and the text the skin shows for it.
struct DeckTextCase
{
    const char* name;
    std::function<void(GuiFixture&)> write;
    const char* item;
    QString expected;
};

void PrintTo(const DeckTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeckTextTest : public MainWindowTest, public ::testing::WithParamInterface<DeckTextCase>
{
};

TEST_P(DeckTextTest, FollowsTheProperty)
{
    startUi();
    GetParam().write(*this);
    const QString expected = GetParam().expected;
    EXPECT_TRUE(processUntil([&] { return textOf(GetParam().item) == expected; }, 3000))
        << "shown: " << textOf(GetParam().item).toStdString();
}

void setTrackText(GuiFixture& f, const char* path, const char* text)
{
    f.map->getProperty(path)->translatorAs<StringTranslator>()->setString(QString::fromUtf8(text));
}

INSTANTIATE_TEST_SUITE_P(
    Decks, DeckTextTest,
    ::testing::Values(
        DeckTextCase{
            "Title",
            [](GuiFixture& f) { setTrackText(f, "/Didiro/Deck1/Track/SongName", "Night Drive"); },
            "deck1Title", QStringLiteral("Night Drive")},
        DeckTextCase{
            "TitleOfDeck2",
            [](GuiFixture& f) { setTrackText(f, "/Didiro/Deck2/Track/SongName", "Morning Run"); },
            "deck2Title", QStringLiteral("Morning Run")},
        DeckTextCase{
            "FileNameWithoutTitle",
            [](GuiFixture& f) { setTrackText(f, "/Didiro/Deck1/Track/FileName", "demo.flac"); },
            "deck1Title", QStringLiteral("demo.flac")},
        DeckTextCase{
            "Artist",
            [](GuiFixture& f) { setTrackText(f, "/Didiro/Deck1/Track/ArtistName", "Kora Vey"); },
            "deck1Artist", QStringLiteral("Kora Vey")},
        DeckTextCase{"Bpm",
                     [](GuiFixture& f) {
                         f.map->getProperty("/Didiro/Deck2/CurrentBPM")
                             ->translatorAs<NormalizedFloatTranslator>()
                             ->setUnnormalized(128.0f);
                     },
                     "deck2Bpm", QStringLiteral("128.0")},
        DeckTextCase{"PlayState",
                     [](GuiFixture& f) {
                         f.map->getProperty("/Didiro/Deck1/PlayState")
                             ->translatorAs<TwoStateTranslator>()
                             ->setState(true);
                     },
                     "deck1PlayState", QStringLiteral("Play")}),
    [](const ::testing::TestParamInfo<DeckTextCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(MainWindowTest, PositionShowsTheElapsedTime)
{
    startUi();
    auto time = translator<TimeTranslator>("/Didiro/Deck1/Track/ElapsedTime");
    ASSERT_TRUE(time);
    time->setTime(0, 1, 5, 0);
    const QString expected = time->shortString();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_TRUE(processUntil([&] { return textOf("deck1Position") == expected; }, 3000))
        << textOf("deck1Position").toStdString() << " vs " << expected.toStdString();
}

TEST_F(MainWindowTest, PlayButtonSwitchesTheDecksPlayProperty)
{
    startUi();
    auto play = translator<TwoStateTranslator>("/Didiro/Deck1/Play");
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->state());

    click("deck1PlayButton");
    ASSERT_TRUE(processUntil([&] { return play->state(); }, 3000));
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Deck2/Play")->state());
    // No track is loaded: the deck's transport does not start, and the panel keeps showing the
    // paused state (playing a loaded track is tested with the didiro and the program).
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Deck1/PlayState")->state());
    EXPECT_EQ(textOf("deck1PlayState"), QStringLiteral("Pause"));

    click("deck1PlayButton");
    ASSERT_TRUE(processUntil([&] { return !play->state(); }, 3000));
    EXPECT_FALSE(translator<TwoStateTranslator>("/Didiro/Deck1/PlayState")->state());
}

// Runs the application's main loop with `start` queued into it; returns the loop's result (2 when
// the safety time-out ended it).
int runMainLoop(const std::function<void()>& start)
{
    QTimer::singleShot(0, QCoreApplication::instance(), start);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(10000);
    return QCoreApplication::exec();
}

TEST_F(MainWindowTest, QuitButtonSetsTheQuitPropertyAndEndsTheMainLoop)
{
    startUi();
    EXPECT_EQ(runMainLoop([this] { click("quitArea"); }), 0);
    EXPECT_TRUE(translator<TwoStateTranslator>("/Client/Quit")->state());
    // The closing steps saved the window.
    QSettings settings;
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry")));
    EXPECT_TRUE(settings.contains(QStringLiteral("WindowState")));
}

TEST_F(MainWindowTest, CloseRequestAsksForQuitInsteadOfClosing)
{
    startUi();
    EXPECT_EQ(runMainLoop([this] { gui->close(); }), 0);
    EXPECT_TRUE(translator<TwoStateTranslator>("/Client/Quit")->state());
    EXPECT_TRUE(gui->isVisible());
}

TEST_F(MainWindowTest, AQuitFromAnotherThreadIsReportedAndStillEndsTheMainLoop)
{
    createGui();
    QSettings().remove(QStringLiteral("Geometry"));
    qbtest::LogCapture log;
    // A controller script's thread: no event loop of its own.
    const int result = runMainLoop([this] {
        std::thread script(
            [this] { translator<TwoStateTranslator>("/Client/Quit")->setState(true); });
        script.join();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(
        log.containsWarning(QStringLiteral("Quit was called from thread other then main thread!")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Geometry")));
}

} // namespace
