// Shared parts of the QML module's tests: a translator factory for the kinds the tests use, a
// state map on the test's (idle) thread, QML helpers and a worker thread with its own event loop.
#pragma once

#include "statemap/qml/StateMapQmlTypes.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/TranslatorFactory.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/SelectableStringListTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

namespace qmltest {

// Creates the kinds these tests need.
class TestTranslatorFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        switch (type) {
        case 1: return new TwoStateTranslator(owner);
        case 4: return new StringListTranslator(owner);
        case 5: return new SelectableStringListTranslator(owner);
        case 6: return new ChildListTranslator(owner);
        case 8: return new StringTranslator(owner);
        case 10: return new IntegerTranslator(owner);
        default: return nullptr;
        }
    }
};

// A state map whose idle thread is the test's thread, as the application sets it up.
struct MapFixture
{
    zul::refptr<TranslatorFactory> factory{new TestTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};

    MapFixture() { map->setIdleThread(QThread::currentThreadId()); }

    Property* property(const char* path) { return map->getProperty(path); }
    // A property at `path` holding `state` (installs the translator on this thread).
    Property* property(const char* path, const State& state)
    {
        Property* p = map->getProperty(path);
        p->setState(state);
        return p;
    }
};

inline void ensureRegistered()
{
    static const bool done = [] {
        registerStateMapQmlTypes();
        return true;
    }();
    (void)done;
}

// Creates the object of a QML text; fails the test (and returns null) on errors.
inline QObject* createQml(QQmlEngine& engine, const QByteArray& qml, QString* errorText = nullptr)
{
    ensureRegistered();
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///inline.qml")));
    QObject* object = component.create();
    if (!object) {
        if (errorText)
            *errorText = component.errorString();
        else
            ADD_FAILURE() << component.errorString().toStdString();
    }
    return object;
}

// Processes events until `done` holds or the time is up (a safety net, not a timing assertion).
inline bool processUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A second thread running its own event loop; run() executes a function there and waits for it.
class EventLoopThread
{
public:
    EventLoopThread()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    ~EventLoopThread()
    {
        // Deferred deletions are carried out when the thread finishes.
        m_context->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    QThread* thread() { return &m_thread; }
    void run(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
    }
    // Keeps the thread's event loop busy until release() (nothing queued to it runs meanwhile).
    void hold()
    {
        m_release = std::promise<void>();
        std::promise<void> entered;
        std::future<void> enteredFuture = entered.get_future();
        std::shared_future<void> released = m_release.get_future().share();
        QMetaObject::invokeMethod(
            m_context,
            [&entered, released] {
                entered.set_value();
                released.wait();
            },
            Qt::QueuedConnection);
        enteredFuture.wait();
    }
    void release() { m_release.set_value(); }

private:
    QThread m_thread;
    QObject* m_context;
    std::promise<void> m_release;
};

// Collects the log messages of its lifetime (type and text); not for use across threads.
class MessageCapture
{
public:
    MessageCapture()
    {
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
        current() = this;
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    bool contains(QtMsgType type, const QString& text) const
    {
        for (const auto& m : m_messages) {
            if (m.first == type && m.second.contains(text))
                return true;
        }
        return false;
    }

private:
    static MessageCapture*& current()
    {
        static MessageCapture* capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (current())
            current()->m_messages.append(qMakePair(type, text));
    }

    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};

} // namespace qmltest
