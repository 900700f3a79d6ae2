#include "QmlTestSupport.h"
#include "testsupport/LogCapture.h"

#include "statemap/qml/QPropertyObserver.h"
#include "statemap/qml/QmlPropertyObserver.h"

#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace qmltest;

namespace {

// A Qt object watching properties through the mixin; records what reaches it and where.
class Watcher : public QObject, public QPropertyObserver
{
    Q_OBJECT
public:
    explicit Watcher(bool queued) : QPropertyObserver(queued) {}
    ~Watcher() override { stopForwarding(); }
    using QPropertyObserver::stopForwarding;

    void translatorChanged(Property* property) override
    {
        translatorCalls++;
        lastProperty = property;
    }
    void stateChanged(Property* property) override
    {
        directCalls++;
        lastProperty = property;
        lastThread = QThread::currentThread();
    }

    std::atomic<int> translatorCalls{0};
    std::atomic<int> directCalls{0};
    std::atomic<int> slotCalls{0};
    Property* lastProperty = nullptr;
    QThread* lastThread = nullptr;
    int refCountInSlot = 0;

public slots:
    void stateChangedSlot(zul::refptr<Property> property)
    {
        slotCalls++;
        lastProperty = property.get();
        lastThread = QThread::currentThread();
        refCountInSlot = property ? property->refCount() : 0;
        emit slotRan();
    }

signals:
    void slotRan();
};

// The same, without the slot a queued owner should declare.
class SlotlessWatcher : public QObject, public QPropertyObserver
{
    Q_OBJECT
public:
    SlotlessWatcher() : QPropertyObserver(true) {}
    ~SlotlessWatcher() override { stopForwarding(); }
};

class QPropertyObserverTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureRegistered(); }
    MapFixture fx;
};

TEST_F(QPropertyObserverTest, DirectModeCallsOwnerAtOnceOnTheChangingThread)
{
    Property* p = fx.property("/Deck/Volume", State::createIntegerWithValue(1, 0, 10));
    Watcher watcher(false);
    p->addObserver(watcher.propertyObserver());
    // Registration reports the existing translator and value.
    EXPECT_EQ(watcher.translatorCalls.load(), 1);
    EXPECT_EQ(watcher.directCalls.load(), 1);

    std::thread other(
        [&] { fx.map->setState("/Deck/Volume", State::createIntegerWithValue(2, 0, 10)); });
    other.join();
    EXPECT_EQ(watcher.directCalls.load(), 2);
    EXPECT_NE(watcher.lastThread, QThread::currentThread());
    EXPECT_EQ(watcher.lastProperty, p);
    EXPECT_EQ(watcher.slotCalls.load(), 0);
    p->removeObserver(watcher.propertyObserver());
}

TEST_F(QPropertyObserverTest, QueuedModeRunsSlotDirectlyOnOwnThreadAndLaterFromOthers)
{
    Property* p = fx.property("/Deck/Pitch", State::createIntegerWithValue(1, 0, 10));
    Watcher watcher(true);
    p->addObserver(watcher.propertyObserver());
    // Same thread: the slot has run before the registration returned.
    EXPECT_EQ(watcher.slotCalls.load(), 1);
    EXPECT_EQ(watcher.translatorCalls.load(), 1);
    EXPECT_EQ(watcher.directCalls.load(), 0);

    const int32_t heldByOthers = p->refCount();
    std::thread other(
        [&] { fx.map->setState("/Deck/Pitch", State::createIntegerWithValue(5, 0, 10)); });
    other.join();
    EXPECT_EQ(watcher.slotCalls.load(), 1); // not yet: waits for the owner's event loop

    QSignalSpy ran(&watcher, &Watcher::slotRan);
    ASSERT_TRUE(ran.wait(5000));
    EXPECT_EQ(watcher.slotCalls.load(), 2);
    EXPECT_EQ(watcher.lastThread, QThread::currentThread());
    EXPECT_EQ(watcher.lastProperty, p);
    // The queued call carried its own reference to the property.
    EXPECT_GT(watcher.refCountInSlot, heldByOthers);
    p->removeObserver(watcher.propertyObserver());
}

TEST_F(QPropertyObserverTest, QueuedOwnerWithoutSlotGetsNothing)
{
    Property* p = fx.property("/A", State::createIntegerWithValue(1, 0, 10));
    SlotlessWatcher watcher;
    p->addObserver(watcher.propertyObserver());
    qbtest::LogCapture log;
    const int32_t before = p->refCount();
    std::thread other([&] { fx.map->setState("/A", State::createIntegerWithValue(3, 0, 10)); });
    other.join();
    // No queued call was made: none holds the property, and nothing was refused on delivery.
    EXPECT_EQ(p->refCount(), before);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.messages().empty());
    p->removeObserver(watcher.propertyObserver());
}

TEST_F(QPropertyObserverTest, ForwarderIgnoresNotificationsAfterOwnerIsGone)
{
    Property* p = fx.property("/A", State::createIntegerWithValue(1, 0, 10));
    zul::refptr<Property::Observer> forwarder;
    {
        // An owner that stops forwarding, as every owner does first when it goes, hears nothing
        // more.
        Watcher stopped(false);
        p->addObserver(stopped.propertyObserver());
        const int translatorCalls = stopped.translatorCalls.load();
        const int directCalls = stopped.directCalls.load();
        stopped.stopForwarding();
        fx.map->setState("/A", State::createIntegerWithValue(4, 0, 10));
        stopped.propertyObserver()->translatorChanged(p, nullptr);
        EXPECT_EQ(stopped.translatorCalls.load(), translatorCalls);
        EXPECT_EQ(stopped.directCalls.load(), directCalls);
        p->removeObserver(stopped.propertyObserver());
    }
    {
        Watcher watcher(false);
        forwarder = watcher.propertyObserver();
        p->addObserver(forwarder.get());
    }
    // The forwarder is still registered (kept alive here); a change reaches it and stops there.
    forwarder->stateChanged(p);
    forwarder->translatorChanged(p, nullptr);
    fx.map->setState("/A", State::createIntegerWithValue(2, 0, 10));
    p->removeObserver(forwarder.get());
}

// ---- QmlPropertyObserver ----------------------------------------------------------------------

class QmlPropertyObserverTest : public QPropertyObserverTest
{
protected:
    void SetUp() override
    {
        QPropertyObserverTest::SetUp();
        item.reset(createQml(engine, "import StateMap 1.0\nQmlPropertyObserver {}\n"));
        ASSERT_TRUE(item);
        spy = std::make_unique<QSignalSpy>(item.get(), SIGNAL(propertyStateChanged(QString)));
    }
    void setMap() { ASSERT_TRUE(item->setProperty("stateMap", QVariant::fromValue(fx.map.get()))); }
    void setPaths(const QStringList& paths) { ASSERT_TRUE(item->setProperty("paths", paths)); }
    QStringList announced()
    {
        QStringList paths;
        for (const QList<QVariant>& args : *spy)
            paths << args.at(0).toString();
        spy->clear();
        return paths;
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> item;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(QmlPropertyObserverTest, RepeatedPathsAreWatchedOnce)
{
    setMap();
    setPaths({"/A", "/B", "/A", "/b"});
    EXPECT_EQ(item->property("paths").toStringList(), (QStringList{"/A", "/B"}));
    EXPECT_EQ(fx.property("/A")->observerEntries(), 1);
    EXPECT_EQ(fx.property("/B")->observerEntries(), 1);

    fx.map->setState("/A", State::createIntegerWithValue(1, 0, 10));
    fx.map->setState("/B", State::createIntegerWithValue(1, 0, 10));
    EXPECT_EQ(announced(), (QStringList{"/A", "/B"}));
}

TEST_F(QmlPropertyObserverTest, ChangingPathsRegistersNewAndUnregistersDropped)
{
    setMap();
    setPaths({"/A", "/B"});
    QSignalSpy pathsChanged(item.get(), SIGNAL(pathsChanged()));
    setPaths({"/B", "/C"});
    EXPECT_EQ(pathsChanged.count(), 1);
    EXPECT_EQ(fx.property("/A")->observerEntries(), 0);
    EXPECT_EQ(fx.property("/B")->observerEntries(), 1);
    EXPECT_EQ(fx.property("/C")->observerEntries(), 1);

    fx.map->setState("/A", State::createIntegerWithValue(1, 0, 10));
    fx.map->setState("/C", State::createIntegerWithValue(1, 0, 10));
    EXPECT_EQ(announced(), QStringList{"/C"});

    setPaths({"/B", "/C"}); // equal list: nothing
    EXPECT_EQ(pathsChanged.count(), 1);
}

TEST_F(QmlPropertyObserverTest, PathsWrittenBeforeTheMapWatchNothing)
{
    setPaths({"/A"});
    setMap();
    EXPECT_EQ(fx.property("/A")->observerEntries(), 0);
    fx.map->setState("/A", State::createIntegerWithValue(1, 0, 10));
    EXPECT_TRUE(announced().isEmpty());

    setPaths({"/B"});
    fx.map->setState("/B", State::createIntegerWithValue(2, 0, 10));
    EXPECT_EQ(announced(), QStringList{"/B"});
}

TEST_F(QmlPropertyObserverTest, DisabledItemStaysRegisteredButAnnouncesNothing)
{
    setMap();
    setPaths({"/A"});
    item->setProperty("enabled", false);
    fx.map->setState("/A", State::createIntegerWithValue(1, 0, 10));
    EXPECT_TRUE(announced().isEmpty());
    EXPECT_EQ(fx.property("/A")->observerEntries(), 1);
    item->setProperty("enabled", true);
    fx.map->setState("/A", State::createIntegerWithValue(2, 0, 10));
    EXPECT_EQ(announced(), QStringList{"/A"});
}

TEST_F(QmlPropertyObserverTest, ChangeOnAnotherThreadIsAnnouncedOnTheItemsThread)
{
    setMap();
    setPaths({"/A"});
    fx.map->setState("/A", State::createIntegerWithValue(1, 0, 10));
    spy->clear();
    QThread* announcedOn = nullptr;
    QMetaObject::Connection c = QObject::connect(
        static_cast<QmlPropertyObserver*>(item.get()), &QmlPropertyObserver::propertyStateChanged,
        [&announcedOn](const QString&) { announcedOn = QThread::currentThread(); });

    std::thread other([&] { fx.map->setState("/A", State::createIntegerWithValue(7, 0, 10)); });
    other.join();
    ASSERT_TRUE(spy->wait(5000));
    EXPECT_EQ(announced(), QStringList{"/A"});
    EXPECT_EQ(announcedOn, QThread::currentThread());
    QObject::disconnect(c);
}

TEST_F(QmlPropertyObserverTest, QmlHandlerHearsThePathOfTheChangedProperty)
{
    std::unique_ptr<QObject> observer(createQml(engine, R"(
import StateMap 1.0
QmlPropertyObserver {
    property var heard: []
    onPropertyStateChanged: heard = heard.concat([path])
}
)"));
    ASSERT_TRUE(observer);
    observer->setProperty("stateMap", QVariant::fromValue(fx.map.get()));
    observer->setProperty("paths", QStringList{"/Mixer/Crossfader"});
    fx.map->setState("/Mixer/Crossfader", State::createIntegerWithValue(3, 0, 10));
    EXPECT_EQ(observer->property("heard").toStringList(), QStringList{"/Mixer/Crossfader"});
}

TEST_F(QmlPropertyObserverTest, DestroyedItemIsNoLongerNotified)
{
    setMap();
    setPaths({"/A"});
    spy.reset();
    item.reset();
    fx.map->setState("/A", State::createIntegerWithValue(3, 0, 10));
    EXPECT_EQ(fx.property("/A")->getState().type(), 10);
}

} // namespace

#include "QPropertyObserverTest.moc"
