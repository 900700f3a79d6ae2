#include "QmlTestSupport.h"

#include "statemap/qml/QThreadAwareProperty.h"
#include "statemap/tree/RedirectProperty.h"

#include <atomic>

using namespace qmltest;

namespace {

// The object lives on a script thread with its own event loop, as the assignment framework
// creates it; the test's thread is the idle thread.
class QThreadAwarePropertyTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureRegistered(); }
    void TearDown() override
    {
        script.run([this] { object.reset(); });
    }

    // Creates the object on the script thread; `installed` counts translatorChanged() from then on.
    void create(Property* property)
    {
        script.run([&] {
            object = new QThreadAwareProperty(zul::refptr<Property>(property));
            QObject::connect(
                object.get(), qOverload<>(&QThreadAwareProperty::translatorChanged), object.get(),
                [this] { installed++; }, Qt::DirectConnection);
        });
    }
    // The copy as the script thread sees it. Everything queued to the script thread before this
    // call has run when it returns.
    Translator* copyOnScriptThread()
    {
        Translator* t = nullptr;
        script.run([&] { t = object->translator(); });
        return t;
    }

    MapFixture fx;
    EventLoopThread script;
    zul::refptr<QThreadAwareProperty> object;
    std::atomic<int> installed{0};
};

TEST_F(QThreadAwarePropertyTest, CopyIsInstalledAtConstructionAndOnlyItsThreadSeesIt)
{
    Property* p = fx.property("/Deck1/Play", State::makeTwoState(true, false, "Off", "On", true));
    create(p);
    Translator* copy = copyOnScriptThread();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, p->translator().get());
    auto* twoState = qobject_cast<TwoStateTranslator*>(copy);
    ASSERT_NE(twoState, nullptr);
    EXPECT_TRUE(twoState->state());
    EXPECT_EQ(copy->thread(), script.thread());
    EXPECT_EQ(object->translator(), nullptr); // read from the idle thread
    EXPECT_EQ(object->translatorType(), 1);
    EXPECT_EQ(object->path(), QStringLiteral("/Deck1/Play"));
}

TEST_F(QThreadAwarePropertyTest, WritesThroughTheCopyReachTheProperty)
{
    Property* p = fx.property("/Deck1/Play", State::makeTwoState(false, false, "Off", "On", true));
    create(p);
    script.run([&] { qobject_cast<TwoStateTranslator*>(object->translator())->setState(true); });
    EXPECT_TRUE(p->translatorAs<TwoStateTranslator>()->state());
    auto* copy = qobject_cast<TwoStateTranslator*>(copyOnScriptThread());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->state());
}

TEST_F(QThreadAwarePropertyTest, ReplacedTranslatorArrivesQueuedAndOldCopyStaysFrozen)
{
    Property* p = fx.property("/Deck1/Mode", State::makeTwoState(false, false, "Off", "On", true));
    create(p);
    Translator* oldCopy = copyOnScriptThread();
    ASSERT_NE(oldCopy, nullptr);

    // Kind change on the idle thread: a new copy is made here and queued to the script thread,
    // which is kept busy meanwhile.
    script.hold();
    p->setState(State::createIntegerWithValue(3, 0, 10));
    EXPECT_EQ(object->pendingTranslatorChanges(), 1);
    // A change before the queued call is not stored into the old copy ...
    p->setState(State::createIntegerWithValue(4, 0, 10));
    EXPECT_EQ(oldCopy->getState().type(), 1);
    script.release();

    Translator* newCopy = copyOnScriptThread();
    EXPECT_EQ(object->pendingTranslatorChanges(), 0);
    EXPECT_EQ(installed.load(), 1);
    auto* integer = qobject_cast<IntegerTranslator*>(newCopy);
    ASSERT_NE(integer, nullptr);
    // ... and is not lost either: the installed copy holds the property's latest value.
    EXPECT_EQ(newCopy->getState().read<int32_t>(24), 4);
    EXPECT_EQ(newCopy->thread(), script.thread());
}

TEST_F(QThreadAwarePropertyTest, ValueChangesElsewhereAreAnnouncedOnTheScriptThread)
{
    Property* p = fx.property("/Deck1/Loop", State::createIntegerWithValue(1, 0, 10));
    create(p);
    Translator* copy = copyOnScriptThread();
    ASSERT_NE(copy, nullptr);
    std::atomic<QThread*> announcedOn{nullptr};
    std::atomic<int> announcements{0};
    script.run([&] {
        QObject::connect(
            copy, &Translator::stateChanged, copy,
            [&] {
                announcedOn = QThread::currentThread();
                announcements++;
            },
            Qt::DirectConnection);
    });

    p->setState(State::createIntegerWithValue(6, 0, 10)); // on the idle thread
    EXPECT_EQ(copy->getState().read<int32_t>(24), 6);     // stored at once
    copyOnScriptThread();                                 // the announcement runs there
    EXPECT_EQ(announcements.load(), 1);
    EXPECT_EQ(announcedOn.load(), script.thread());
}

TEST_F(QThreadAwarePropertyTest, ScriptQmlFollowsChangesMadeOnTheIdleThread)
{
    Property* p = fx.property("/Deck1/Sync", State::makeTwoState(false, false, "Off", "On", true));
    create(p);
    std::unique_ptr<QQmlEngine> scriptEngine;
    std::unique_ptr<QObject> scriptObject;
    script.run([&] {
        scriptEngine = std::make_unique<QQmlEngine>();
        scriptEngine->rootContext()->setContextProperty("sync", object.get());
        scriptObject.reset(createQml(*scriptEngine, R"(
import QtQml 2.0
QtObject {
    property bool on: sync.translator ? sync.translator.state : false
    function press() { sync.translator.state = true }
})"));
    });
    ASSERT_TRUE(scriptObject);

    p->translatorAs<TwoStateTranslator>()->setState(true); // on the idle thread
    bool on = false;
    script.run([&] { on = scriptObject->property("on").toBool(); });
    EXPECT_TRUE(on);

    p->translatorAs<TwoStateTranslator>()->setState(false);
    script.run([&] {
        on = scriptObject->property("on").toBool();
        QMetaObject::invokeMethod(scriptObject.get(), "press");
    });
    EXPECT_FALSE(on);
    EXPECT_TRUE(p->translatorAs<TwoStateTranslator>()->state());
    script.run([&] {
        EXPECT_TRUE(scriptObject->property("on").toBool());
        scriptObject.reset();
        scriptEngine.reset();
    });
}

TEST_F(QThreadAwarePropertyTest, RemovedTranslatorClearsTheCopy)
{
    Property* p = fx.property("/Deck1/Name", State::createIntegerWithValue(1, 0, 10));
    create(p);
    ASSERT_NE(copyOnScriptThread(), nullptr);
    p->set(State(), true); // the property loses its kind
    EXPECT_EQ(copyOnScriptThread(), nullptr);
    EXPECT_EQ(installed.load(), 1);
    EXPECT_EQ(object->translatorType(), -1);
}

TEST_F(QThreadAwarePropertyTest, RedirectReAimedRebuildsTheCopyForTheNewTarget)
{
    fx.property("/Deck1/Play", State::makeTwoState(true, false, "Off", "On", true));
    Property* tempo = fx.property("/Deck2/Tempo", State::createIntegerWithValue(7, 0, 10));
    RedirectProperty* focus = fx.map->getRedirectProperty("/GUI/Focus");
    create(focus);
    EXPECT_EQ(copyOnScriptThread(), nullptr);

    focus->redirect("/Deck1/Play");
    auto* play = qobject_cast<TwoStateTranslator*>(copyOnScriptThread());
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->state());
    EXPECT_EQ(object->path(), QStringLiteral("/Deck1/Play"));

    focus->redirect("/Deck2/Tempo");
    auto* integer = qobject_cast<IntegerTranslator*>(copyOnScriptThread());
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(integer->getState().read<int32_t>(24), 7);
    // The copy belongs to the target: writes through it change /Deck2/Tempo.
    script.run([&] { integer->setValue(1.0f, 0, 0); });
    EXPECT_EQ(tempo->getState().read<int32_t>(24), 10);
}

TEST_F(QThreadAwarePropertyTest, DirectCallOfChangeTranslatorKeepsCounterAtZero)
{
    Property* p = fx.property("/A", State::createIntegerWithValue(1, 0, 10));
    create(p);
    script.run([&] { object->changeTranslator(zul::refptr<Translator>()); });
    EXPECT_EQ(object->pendingTranslatorChanges(), 0);
    // The next translator change still installs a copy that follows the property.
    p->setState(State::makeTwoState(false, false, "Off", "On", true));
    ASSERT_NE(copyOnScriptThread(), nullptr);
    p->translatorAs<TwoStateTranslator>()->setState(true);
    copyOnScriptThread();
    EXPECT_TRUE(qobject_cast<TwoStateTranslator*>(copyOnScriptThread())->state());
}

} // namespace
