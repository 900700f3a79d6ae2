// Translator of type code 17: an array of signed 64-bit integers (lists of track identifiers and
// the like), exchanged with QML as QVector<int64_t> and saved as a JSON array of numbers. Changes
// only by whole states. Created on the idle thread; reads and writes may be used on any thread.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtCore/QVector>

#include <cstdint>

class Int64ArrayTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QVector<int64_t> array READ array WRITE setArray NOTIFY arrayChanged)

public:
    enum : int32_t { StateType = 17 };

    explicit Int64ArrayTranslator(Property* owner);
    ~Int64ArrayTranslator() override;

    // A type 17 State with 8 little-endian bytes per value (invalid when too large for a payload).
    static State makeState(const QVector<int64_t>& values);
    // The values of a state (size / 8 of them; none for a state without payload), whatever its
    // type: a receiver may keep the state of a change and read it later.
    static QVector<int64_t> valuesOf(const State& state);

    // Emits arrayChanged, then the base hook.
    void onStateChanged() override;

    // size / 8 values of the payload (a remainder is ignored).
    QVector<int64_t> array() const;
    // Publishes the values as a whole state, also when they are unchanged.
    void setArray(const QVector<int64_t>& values);

public slots:
    // json["data"] := the values of `state` as JSON numbers (exact up to 2^53 in magnitude).
    void toJson(QJsonObject& json, State state) override;
    // Sets the numbers of json["data"], each truncated toward zero.
    void fromJson(QJsonObject json) override;

signals:
    void arrayChanged();
};
