// Translator of a property that carries no user value, only two counters that a caller bumps with
// ping() and that QML watches through timeChanged() (type code 9; the application's "/Ping").
// ping() may be called on any thread; timeChanged() comes on the thread that applied the ping.
// A ping property is never saved: its JSON operations refuse with a critical message.
#pragma once

#include "statemap/tree/Translator.h"

class PingTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(int toTime READ toTime NOTIFY timeChanged)
    Q_PROPERTY(int fromTime READ fromTime NOTIFY timeChanged)

public:
    enum : int32_t { TypeCode = 9, PingRequest = 1055 };
    enum Offset : int { ToTimeOffset = 0, FromTimeOffset = 4, PayloadSize = 8 };

    explicit PingTranslator(Property* owner);
    ~PingTranslator() override;

    // A ping state with the two counters (the application creates "/Ping" with both 0).
    static State makeState(int32_t toTime = 0, int32_t fromTime = 0);

    // A ping request gives fromTime 1 and toTime the complement of the request's value.
    State applyRequest(const State& current, const State& request) override;
    // Counts a negative fromTime one further down, then emits timeChanged() and stateChanged().
    void onStateChanged() override;
    // A ping property must never be serialised: both log a critical message and do nothing.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    int toTime() const;
    int fromTime() const;

    // Sends a ping request with the value -1 (so toTime becomes 0).
    Q_INVOKABLE void ping();

signals:
    void timeChanged();
};
