// Translator of musical positions (type code 18): bar, beat and tick, counted from 0 and shown
// from 1 ("1| 1| 000" is the start). Every change sets a whole state; there are no requests.
// Created on the idle thread; setters and reads may be used on any thread, timeChanged() comes on
// the thread that changed the position.
#pragma once

#include "statemap/tree/Translator.h"

class TimeCodeTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QString string READ string NOTIFY timeChanged)
    Q_PROPERTY(QString tick READ tickText NOTIFY timeChanged)
    Q_PROPERTY(QString beat READ beatText NOTIFY timeChanged)
    Q_PROPERTY(QString bar READ barText NOTIFY timeChanged)

public:
    enum : int32_t { TypeCode = 18, LengthTypeCode = 19 };
    enum Offset : int { BarOffset = 0, BeatOffset = 4, TickOffset = 8, PayloadSize = 12 };

    explicit TimeCodeTranslator(Property* owner);
    ~TimeCodeTranslator() override;

    // A time-code state of `type` (18 for a position, 19 for a length) holding the three numbers.
    static State makeState(int32_t type, int bar = 0, int beat = 0, int tick = 0);

    void onStateChanged() override;
    // Writes the text of the current position as "time".
    void toJson(QJsonObject& json, State state) override;
    // Positions are never restored from state files: nothing is set.
    void fromJson(QJsonObject json) override;

    // Sets a copy of the current time-code state with the three numbers (type code kept); nothing
    // when the current state is not a time code.
    virtual void setTimeCode(int bar, int beat, int tick);
    // "bar| beat| tick" with bar and beat shown from 1.
    virtual QString string() const;
    virtual QString beatText() const;
    virtual QString barText() const;
    // The tick, left-padded with '0' to at least three characters.
    QString tickText() const;

signals:
    // Declared for QML; a position has no flashing, so it is never emitted.
    void flashingChanged();
    void timeChanged();

protected:
    struct Position
    {
        bool valid = false;
        int64_t bar = 0;
        int64_t beat = 0;
        int64_t tick = 0;
    };
    // The numbers of the current state; not valid when it is not a time-code state.
    Position position() const;
    static QString format(int64_t bar, int64_t beat, int64_t tick);
};
