// Shared pieces of the state-file, configuration and remote-state tests: a real state map with the
// program's translator factory on the test's thread, property helpers, a catcher of logged
// warnings and an event-driven wait.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace iotest {

inline zul::refptr<StateMap> makeStateMap()
{
    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory()));
    map->setIdleThread(QThread::currentThreadId());
    return map;
}

inline zul::refptr<Property> prop(StateMap* map, const QString& path)
{
    return zul::refptr<Property>(map->getProperty(path.toStdString()));
}

inline void setInt(StateMap* map, const QString& path, int value, int minimum = -1000,
                   int maximum = 1000)
{
    prop(map, path)->setState(State::createIntegerWithValue(value, minimum, maximum));
}

inline int intOf(StateMap* map, const QString& path)
{
    const auto t = prop(map, path)->translatorAs<IntegerTranslator>();
    return t ? t->unnormalizedValue() : -99999;
}

inline void setText(StateMap* map, const QString& path, const QString& text)
{
    const auto p = prop(map, path);
    if (p->getType() != StringTranslator::StateType)
        p->setState(State::createEmptyString());
    p->translatorAs<StringTranslator>()->setString(text);
}

inline QString textOf(StateMap* map, const QString& path)
{
    const auto t = prop(map, path)->translatorAs<StringTranslator>();
    return t ? t->toString() : QStringLiteral("<no text>");
}

inline QStringList childrenOf(StateMap* map, const QString& childListPath)
{
    const auto t = prop(map, childListPath)->translatorAs<ChildListTranslator>();
    return t ? t->children() : QStringList{QStringLiteral("<no list>")};
}

// Collects the warnings logged while it exists.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }
    bool contains(const QString& part) const
    {
        for (const QString& w : warnings())
            if (w.contains(part))
                return true;
        return false;
    }

private:
    static WarningCatcher*& current()
    {
        static WarningCatcher* instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (WarningCatcher* self = current()) {
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
                QMutexLocker lock(&self->m_mutex);
                self->m_warnings.append(message);
            }
        }
    }
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!done()) {
        if (!deadline.isActive())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers every event already posted (and those they post in turn), without waiting.
inline void drainEvents()
{
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace iotest
