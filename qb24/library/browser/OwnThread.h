// postToOwnThread: the browser objects' way of taking a call made on another thread to the
// thread of the object (the idle thread): queued there, and the caller returns. Any thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// False when the caller is on the object's thread (it goes on with the call itself); otherwise
// the call is queued to the object's thread (dropped when the object is gone first) and true.
template <class Call>
bool postToOwnThread(QObject* object, Call&& call)
{
    if (QThread::currentThread() == object->thread())
        return false;
    QMetaObject::invokeMethod(object, std::forward<Call>(call), Qt::QueuedConnection);
    return true;
}
