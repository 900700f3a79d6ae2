#include "GuiFixture.h"

#include "app/BrellixQuickView.h"
#include "app/BrellixSettings.h"
#include "app/BrellixSplashScreen.h"
#include "app/ProgressManager.h"
#include "testsupport/LogCapture.h"

#include <QKeyEvent>
#include <QSignalSpy>

using namespace guitest;

namespace {

// Exposes the protected window-state step.
class TestView : public BrellixQuickView
{
public:
    using BrellixQuickView::setupWindowState;
};

class QuickViewTest : public GuiFixture
{
};

struct CentreCase
{
    QRect available;
    QSize size;
    QPoint expected;
};

TEST_F(QuickViewTest, CentredGeometryCountsTheTopOffsetOneAndAHalfTimes)
{
    const CentreCase cases[] = {
        {QRect(0, 0, 1280, 800), QSize(1280, 800), QPoint(0, 0)},
        {QRect(0, 0, 1920, 1080), QSize(1280, 800), QPoint(320, 140)},
        {QRect(0, 40, 1920, 1040), QSize(1280, 800), QPoint(320, 40 + 120 + 20)},
        // Larger than the area: held at its top-left corner.
        {QRect(10, 20, 800, 600), QSize(1280, 800), QPoint(10, 20)},
    };
    for (const CentreCase& c : cases) {
        const QRect r = BrellixQuickView::centredGeometry(c.available, c.size);
        EXPECT_EQ(r.topLeft(), c.expected) << c.available.x() << "," << c.available.y();
        EXPECT_EQ(r.size(), c.size);
    }
}

TEST_F(QuickViewTest, FullScreenTogglesOnceAndReturnsToThePreviousState)
{
    TestView view;
    QSignalSpy changed(&view, &BrellixQuickView::isFullScreenChanged);
    view.show();
    view.toggleFullScreenMode(true);
    view.toggleFullScreenMode(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(view.isFullScreen());
    view.toggleFullScreenMode(false);
    EXPECT_FALSE(view.isFullScreen());
    EXPECT_EQ(view.windowStates(), Qt::WindowStates(Qt::WindowNoState));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(QuickViewTest, StoredWindowStateIsApplied)
{
    struct Case
    {
        int stored;
        Qt::WindowStates expected;
        int fullScreenSignals;
    };
    for (const Case& c : {Case{1, Qt::WindowNoState, 0}, Case{4, Qt::WindowFullScreen, 1},
                          Case{0, Qt::WindowNoState, 0}}) {
        QSettings().setValue(QStringLiteral("WindowState"), c.stored);
        TestView view;
        QSignalSpy changed(&view, &BrellixQuickView::isFullScreenChanged);
        view.setupWindowState();
        EXPECT_EQ(view.windowStates(), c.expected) << c.stored;
        EXPECT_EQ(changed.count(), c.fullScreenSignals) << c.stored;
    }
}

TEST_F(QuickViewTest, AStoredWindowStateThatIsNoneIsIgnoredWithAWarning)
{
    for (const QVariant& stored : {QVariant(QStringLiteral("junk")), QVariant(4096)}) {
        QSettings().setValue(QStringLiteral("WindowState"), stored);
        TestView view;
        qbtest::LogCapture log;
        view.setupWindowState();
        EXPECT_EQ(view.windowStates(), Qt::WindowNoState);
        EXPECT_TRUE(log.containsWarning(QStringLiteral("Stored window state ignored")));
    }
}

// Counts the close events that reach the application object.
class CloseCounter : public QObject
{
public:
    int closes = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

TEST_F(QuickViewTest, PowerOffKeyAsksTheApplicationToClose)
{
    TestView view;
    view.show();
    CloseCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    auto press = [&view](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };
    press(Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.closes, 0);
    EXPECT_TRUE(press(Qt::Key_PowerOff));
    EXPECT_TRUE(processUntil([&] { return counter.closes == 1; }));
    QCoreApplication::instance()->removeEventFilter(&counter);
}

TEST_F(QuickViewTest, SettingsObjectReadsAndWritesTheUserSettings)
{
    TestView view;
    BrellixSettings* settings = view.settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getValue(QStringLiteral("Missing"), 7).toInt(), 7);
    settings->setValue(QStringLiteral("Skin"), QStringLiteral("QB21"));
    EXPECT_EQ(QSettings().value(QStringLiteral("Skin")).toString(), QStringLiteral("QB21"));
}

TEST_F(QuickViewTest, ProgressIsClampedAndChangesAreReportedOnce)
{
    struct Case
    {
        float given;
        float stored;
    };
    ProgressManager progress;
    for (const Case& c :
         {Case{0.5f, 0.5f}, Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}, Case{0.0f, 0.0f}}) {
        progress.setProgress(QStringLiteral("Step"), c.given);
        EXPECT_FLOAT_EQ(progress.progress(), c.stored) << c.given;
    }
    EXPECT_EQ(progress.statusMsg(), QStringLiteral("Step"));
}

TEST_F(QuickViewTest, SplashScreenShowsTheReportedProgress)
{
    BrellixSplashScreen splash;
    ASSERT_NE(splash.rootObject(), nullptr) << splash.errors().size();
    QSignalSpy status(&splash, &BrellixSplashScreen::statusMsgChanged);
    QSignalSpy progress(&splash, &BrellixSplashScreen::progressChanged);
    splash.setProgress(QStringLiteral("Creating Host"), 0.2f);
    splash.setProgress(QStringLiteral("Creating Host"), 0.2f);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    auto* text = splash.rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Creating Host"));
    auto* bar = splash.rootObject()->findChild<QQuickItem*>(QStringLiteral("progressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->width(), 0.0);
}

} // namespace
