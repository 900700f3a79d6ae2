// Translator of type code 24: the property through which the producer and the consumer of a
// lock-free ring (LockFreeRingBuffer) find it by path, and which carries the notification that new
// records are waiting. It holds no value of its own and never replaces the ring State: any request
// only emits changed() on the thread that sent it. Created on the idle thread.
#pragma once

#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/tree/Translator.h"

class LockFreeRingBufferTranslator : public Translator
{
    Q_OBJECT

public:
    enum : int32_t { StateType = LockFreeRingBuffer::StateType };

    explicit LockFreeRingBufferTranslator(Property* owner);
    ~LockFreeRingBufferTranslator() override;

    // Emits changed() and keeps the current state, whatever the request.
    State applyRequest(const State& current, const State& request) override;

    // Producer side: tells the listeners that records are waiting (an empty request through the
    // state map).
    void notifyRecordsWaiting();

public slots:
    // A ring has no JSON form: both only log a critical message and do nothing.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

signals:
    void changed();
};
