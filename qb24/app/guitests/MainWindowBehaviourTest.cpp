// How the main window reacts while the player runs: the reload and cache keys, keys the user
// interface leaves to it, tooltips under the mouse, eco mode, learn mode, the power supply, the
// geometry history across window states and the decks' track data handed to the script root
// (also when a deck changes it on another thread).
#include "GuiFixture.h"

#include "app/BrellixScriptRoot.h"
#include "app/FrameIntervalHook.h"
#include "devices/PowerStatusControl.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "testsupport/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace guitest;

namespace {

// A page whose root has the focus and records the keys it gets; Return is taken, the rest left.
const QByteArray kKeysPage = R"(
import QtQuick 2.0
Item {
    id: page
    width: 400; height: 300
    focus: true
    property var keys: []
    Keys.onPressed: {
        keys = keys.concat([event.key + ":" + event.modifiers]);
        event.accepted = event.key === Qt.Key_Return;
    }
    Item {
        objectName: "Tooltip"; x: 0; y: 0; width: 200; height: 200
        Item { objectName: "Tooltip"; x: 10; y: 10; width: 50; height: 50 }
    }
    Item { objectName: "Tooltip"; x: 100; y: 100; width: 100; height: 100 }
    Item {
        property bool ignoreChildTooltips: true
        x: 250; y: 0; width: 100; height: 100
        Item { objectName: "Tooltip"; width: 100; height: 100 }
    }
    Item { objectName: "Tooltip"; x: 0; y: 250; width: 50; height: 50; visible: false }
}
)";

class MainWindowBehaviourTest : public GuiFixture
{
protected:
    void showPage(const QByteArray& qml)
    {
        ASSERT_TRUE(dir.writeFile(QStringLiteral("page.qml"), qml));
        gui->setSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.qml"))));
        ASSERT_NE(gui->rootObject(), nullptr) << gui->errors().value(0).toString().toStdString();
        gui->show();
        gui->requestActivate();
        ASSERT_TRUE(processUntil([this] { return gui->activeFocusItem() != nullptr; }));
    }
    // The keys the page saw, without the presses of modifier keys alone.
    QStringList keysSeen() const
    {
        QStringList keys;
        for (const QString& key : gui->rootObject()->property("keys").toStringList()) {
            if (key.section(QLatin1Char(':'), 0, 0).toInt() < Qt::Key_Shift)
                keys << key;
        }
        return keys;
    }
    QString keyText(int key, Qt::KeyboardModifiers modifiers) const
    {
        return QStringLiteral("%1:%2").arg(key).arg(int(modifiers));
    }
};

} // namespace

TEST_F(MainWindowBehaviourTest, KeysLeftToTheWindowMoveTheFocusArea)
{
    createGui();
    showPage(kKeysPage);
    QSignalSpy focus(gui.get(), &BrellixGUI::activeFocusAreaForceActiveFocus);
    QTest::keyClick(gui.get(), Qt::Key_Left);
    EXPECT_EQ(focus.count(), 1);
    QTest::keyClick(gui.get(), Qt::Key_Shift);
    EXPECT_EQ(focus.count(), 1);
    QTest::keyClick(gui.get(), Qt::Key_Return);
    EXPECT_EQ(focus.count(), 1);
    QTest::keyClick(gui.get(), Qt::Key_X);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(keysSeen().size(), 3);
}

TEST_F(MainWindowBehaviourTest, ReloadKeysDependOnTheAccessAllAreasMode)
{
    createGui();
    showPage(kKeysPage);
    // Without "aaa" Ctrl+R reaches the user interface; Ctrl+Shift+R never does, Ctrl+Alt+R does.
    QTest::keyClick(gui.get(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(gui.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(gui.get(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(keysSeen(), (QStringList{keyText(Qt::Key_R, Qt::ControlModifier),
                                       keyText(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier)}));

    // With "aaa" Ctrl+R saves the window and loads the skin again.
    gui.reset();
    setOptions({QStringLiteral("-aaa")});
    createGui();
    showPage(kKeysPage);
    QSettings().remove(QStringLiteral("Geometry"));
    QTest::keyClick(gui.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Geometry")));
    ASSERT_TRUE(processUntil([this] { return gui->source() == gui->mainQmlUrl(); }));
}

TEST_F(MainWindowBehaviourTest, TooltipItemsAreFoundUnderThePoint)
{
    createGui();
    showPage(kKeysPage);
    QQuickItem* content = gui->contentItem();
    const auto found = [content](int x, int y) {
        QQuickItem* item = BrellixGUI::findTooltipItem(content, QPointF(x, y));
        return item ? QRectF(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))
                    : QRectF();
    };
    // A descendant of an earlier sibling wins; otherwise the later sibling.
    EXPECT_EQ(found(20, 20), QRectF(10, 10, 50, 50));
    EXPECT_EQ(found(150, 150), QRectF(100, 100, 100, 100));
    EXPECT_EQ(found(80, 80), QRectF(0, 0, 200, 200));
    // Below an item that ignores its children's tooltips, and invisible items: nothing.
    EXPECT_EQ(found(300, 50), QRectF());
    EXPECT_EQ(found(20, 260), QRectF());

    // The mouse follows the item while tooltips are on and no button is held.
    QTest::mouseMove(gui.get(), QPoint(150, 150));
    ASSERT_NE(gui->getTooltipItem(), nullptr);
    QQuickItem* shown = gui->getTooltipItem();
    QMouseEvent dragged(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gui.get(), &dragged);
    EXPECT_EQ(gui->getTooltipItem(), shown);
    translator<TwoStateTranslator>("/GUI/TooltipMode")->setState(false);
    EXPECT_EQ(gui->getTooltipItem(), nullptr);
}

TEST_F(MainWindowBehaviourTest, EcoModeOptionKeepsTheLowFrameRate)
{
    createGui();
    auto eco = translator<TwoStateTranslator>("/GUI/EcoMode");
    eco->setState(true);
    EXPECT_EQ(qsgFrameInterval(), 33);
    eco->setState(false);
    EXPECT_EQ(qsgFrameInterval(), -1);

    gui.reset();
    setOptions({QStringLiteral("-ecoMode")});
    createGui();
    translator<TwoStateTranslator>("/GUI/EcoMode")->setState(true);
    translator<TwoStateTranslator>("/GUI/EcoMode")->setState(false);
    EXPECT_EQ(qsgFrameInterval(), 33);
}

TEST_F(MainWindowBehaviourTest, LearnModeNeedsAnAssignedController)
{
    createGui();
    auto learn = translator<TwoStateTranslator>("/GUI/LearnMode");
    property("/Client/Assignments/MidiDevices")
        ->setState(State::makeStringList(0, 0, {QStringLiteral("DJ-1")}, false));
    EXPECT_TRUE(learn->editable());
    learn->setState(true);
    property("/Client/Assignments/MidiDevices")
        ->setState(
            State::makeStringList(0, 0, {QStringLiteral("DJ-1"), QStringLiteral("DJ-2")}, false));
    EXPECT_TRUE(learn->state());
    property("/Client/Assignments/MidiDevices")->setState(State::makeStringList(QStringList()));
    EXPECT_FALSE(learn->editable());
    EXPECT_FALSE(learn->state());
}

TEST_F(MainWindowBehaviourTest, TrackDataOfTheDecksReachesTheScriptRootOnTheGuiThread)
{
    buildDidiro();
    createGui();
    BrellixScriptRoot* root = gui->scriptRoot();
    QThread* emittedOn = nullptr;
    QObject::connect(
        root, &BrellixScriptRoot::trackDataDeck2Changed, root,
        [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
    std::thread deck([this] {
        translator<ActionTriggerTranslator>("/Didiro/Deck2/Track/TrackData")->trigger();
    });
    deck.join();
    ASSERT_TRUE(processUntil([&emittedOn] { return emittedOn != nullptr; }));
    EXPECT_EQ(emittedOn, QThread::currentThread());
    // No track is loaded: the script root holds none.
    EXPECT_EQ(root->trackDataDeck2(), nullptr);
}

TEST_F(MainWindowBehaviourTest, AStoredGeometryThatIsNoRectangleIsIgnored)
{
    QSettings().setValue(QStringLiteral("Geometry"), QStringLiteral("junk"));
    createGui();
    qbtest::LogCapture log;
    loadUi();
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Stored window geometry ignored")));
    EXPECT_TRUE(gui->geometry().isValid());
}

namespace {

// Writes the power-supply files of the unit below the test's unit root; a null text removes the
// file (an unreadable file).
void writePowerFile(qbtest::TempDir& dir, const char* unitPath, const char* text)
{
    const QString path = dir.filePath(QStringLiteral("unit")) + QLatin1String(unitPath);
    if (!text) {
        QFile::remove(path);
        return;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

struct PowerFiles
{
    const char* present;
    const char* status;
    const char* online;
    const char* capacity;
};

void writePowerFiles(qbtest::TempDir& dir, const PowerFiles& files)
{
    writePowerFile(dir, "/sys/class/power_supply/sbs-3-000b/present", files.present);
    writePowerFile(dir, "/sys/class/power_supply/sbs-3-000b/status", files.status);
    writePowerFile(dir, "/sys/class/power_supply/wm55-ac-power/online", files.online);
    writePowerFile(dir, "/sys/class/power_supply/sbs-3-000b/capacity", files.capacity);
}

} // namespace

TEST_F(MainWindowBehaviourTest, PowerSupplyFilesAreReadOnTheFirstIdleTickAndEvery40th)
{
    writePowerFiles(dir, {"1\n", "Charging\n", "0\n", "87\n"});
    createGui();
    PowerStatusControl* power = gui->powerStatusControl();
    // The window reads once when it is built.
    EXPECT_TRUE(power->hasBattery());
    EXPECT_TRUE(power->isCharging());
    EXPECT_FALSE(power->isOnAcPowerSource());
    EXPECT_FLOAT_EQ(power->batteryPower(), 0.87f);

    const struct
    {
        PowerFiles files;
        bool hasBattery;
        bool charging;
        bool onAc;
        float level;
    } readings[] = {
        {{"1", "Discharging", "1", "n/a"}, true, false, true, 0.0f},
        {{nullptr, "Charging", "1", "50"}, false, true, true, 0.5f},
        {{"0", nullptr, nullptr, nullptr}, false, false, false, 0.0f},
        {{"1", "Full", "1", "100"}, true, false, true, 1.0f},
    };
    QSignalSpy levels(power, &PowerStatusControl::batteryPowerChanged);
    int reading = 0;
    for (const auto& r : readings) {
        SCOPED_TRACE(reading);
        writePowerFiles(dir, r.files);
        // The first tick of the window reads; after it, only every 40th.
        if (reading > 0) {
            for (int i = 0; i < 39; ++i)
                gui->idle();
            EXPECT_EQ(levels.count(), reading) << "read between the 40 ticks";
        }
        gui->idle();
        EXPECT_EQ(power->hasBattery(), r.hasBattery);
        EXPECT_EQ(power->isCharging(), r.charging);
        EXPECT_EQ(power->isOnAcPowerSource(), r.onAc);
        EXPECT_FLOAT_EQ(power->batteryPower(), r.level);
        ++reading;
    }
}

namespace {

// The main window with its window-state history within reach, so that the history left after a
// change of the window state can be checked for any history the moves and resizes left.
class HistoryWindow : public BrellixGUI
{
public:
    using BrellixGUI::BrellixGUI;
    void prepare(const QVector<GeometryEntry>& history, Qt::WindowStates lastSeen)
    {
        m_geometryHistory = history;
        m_lastSeenWindowState = lastSeen;
    }
    void stateChangesTo(Qt::WindowState state) { onWindowStateChanged(state); }
    QVector<QRect> rectangles() const
    {
        QVector<QRect> out;
        for (const GeometryEntry& entry : m_geometryHistory)
            out << entry.geometry;
        return out;
    }
};

} // namespace

TEST_F(MainWindowBehaviourTest, WindowStateChangesPruneTheGeometryHistory)
{
    const QRect a(0, 0, 800, 600), b(10, 10, 1280, 800), c(20, 20, 1024, 768);
    const Qt::WindowStates normal(Qt::WindowNoState), full(Qt::WindowFullScreen),
        maximized(Qt::WindowMaximized);
    using E = BrellixQuickView::GeometryEntry;
    const struct
    {
        const char* what;
        QVector<E> history;
        Qt::WindowStates last;
        Qt::WindowState next;
        QVector<QRect> left;
        int fullScreenSignals;
    } cases[] = {
        {"normal to full screen, three entries",
         {{a, normal}, {b, normal}, {c, normal}},
         normal,
         Qt::WindowFullScreen,
         {a},
         1},
        {"normal to full screen, one entry", {{a, normal}}, normal, Qt::WindowFullScreen, {a}, 1},
        {"full screen back to normal",
         {{a, normal}, {b, full}, {c, full}},
         full,
         Qt::WindowNoState,
         {a},
         1},
        {"maximised back to normal",
         {{a, normal}, {b, maximized}, {c, normal}},
         maximized,
         Qt::WindowNoState,
         {c},
         0},
        {"normal to maximised", {{a, normal}, {b, normal}}, normal, Qt::WindowMaximized, {a, b}, 0},
        {"unchanged full screen", {{a, normal}, {b, full}}, full, Qt::WindowFullScreen, {a, b}, 1},
    };
    auto* window = new HistoryWindow(map.get(), nullptr, nullptr, nullptr, nullptr,
                                     std::shared_ptr<librarian::Librarian>(), nullptr);
    gui = zul::refptr<BrellixGUI>(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->prepare(c.history, c.last);
        QSignalSpy fullScreen(window, &BrellixQuickView::isFullScreenChanged);
        window->stateChangesTo(c.next);
        EXPECT_EQ(window->rectangles(), c.left);
        EXPECT_EQ(fullScreen.count(), c.fullScreenSignals);
    }
}
