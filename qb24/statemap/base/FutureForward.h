// zulUtils::future::FutureForward<T>: delivers the first result of a QFuture<T> to a slot of the
// object that asked for it, on the forwarder's thread (create it on the receiver's thread), and
// then deletes itself. A receiver destroyed meanwhile gets nothing. T must be known to Qt's
// meta-type system when the receiver lives in another thread.
#pragma once

#include "statemap/base/FutureForwardBase.h"

#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace zulUtils {
namespace future {

template <class T>
class FutureForward : public QFutureWatcher<T>
{
public:
    FutureForward(QObject* receiver = nullptr, const QMetaMethod& method = QMetaMethod())
        : m_receiver(receiver), m_method(method)
    {
        QObject::connect(this, &QFutureWatcherBase::resultsReadyAt, this,
                         [this](int, int) { onResultsReady(); });
    }

    void setReceiver(QObject* receiver) { m_receiver = receiver; }
    void setMethod(const QMetaMethod& method) { m_method = method; }
    QObject* receiver() const { return m_receiver.data(); }
    QMetaMethod method() const { return m_method; }

    // Looks up the receiver's slot by its exact signature (e.g. "onDone(bool)"), creates a
    // forwarder on the calling thread and gives it the future. The forwarder owns itself.
    static FutureForward* forward(const QFuture<T>& future, QObject* receiver,
                                  const char* slotSignature)
    {
        QMetaMethod method;
        if (receiver) {
            const QMetaObject* meta = receiver->metaObject();
            const int index = meta->indexOfMethod(slotSignature);
            if (index >= 0)
                method = meta->method(index);
        }
        auto* forwarder = new FutureForward(receiver, method);
        forwarder->setFuture(future);
        return forwarder;
    }

private:
    void onResultsReady()
    {
        // Later results-ready batches, queued before the deferred deletion, are ignored.
        if (m_done)
            return;
        m_done = true;
        if (m_method.isValid()) {
            QObject* receiver = m_receiver.data();
            if (!receiver) {
                this->deleteLater();
                return;
            }
            T value = this->future().resultAt(0);
            const int typeId = qMetaTypeId<T>();
            const QGenericArgument arg(QMetaType::typeName(typeId), &value);
            if (m_method.invoke(receiver, Qt::AutoConnection, arg)) {
                this->deleteLater();
                return;
            }
        }
        detail::warnUnableToInvoke(m_method);
        this->deleteLater();
    }

    QPointer<QObject> m_receiver;
    QMetaMethod m_method;
    bool m_done = false;
};

} // namespace future
} // namespace zulUtils
