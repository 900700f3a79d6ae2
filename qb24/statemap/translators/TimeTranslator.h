// Translator of clock times (type code 12): hours, minutes, seconds and hundredths, such as the
// elapsed or remaining track time, shown as 01:02:03:45 and in shorter forms. Components are kept
// as given (they may be negative or over-long). Created on the idle thread; setters and reads may
// be used on any thread; the Qt signals come on the thread that changed the time.
#pragma once

#include "statemap/translators/ExternalTimeControllerTranslator.h"
#include "statemap/tree/Translator.h"

class TimeTranslator : public Translator, public ExternalTimeControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalTimeControllerTranslator)
    Q_PROPERTY(QString string READ string WRITE ignoreText NOTIFY timeChanged)
    Q_PROPERTY(QString shortString READ shortString WRITE ignoreText NOTIFY timeChanged)
    Q_PROPERTY(QString shortStringOptionalHour READ shortStringOptionalHour NOTIFY timeChanged)
    Q_PROPERTY(QString shortStringOptionalHourNormalized READ shortStringOptionalHourNormalized
                   NOTIFY timeChanged)
    Q_PROPERTY(QString hoursString READ hoursString NOTIFY timeChanged)
    Q_PROPERTY(QString minutesString READ minutesString NOTIFY timeChanged)
    Q_PROPERTY(QString secondsString READ secondsString NOTIFY timeChanged)
    Q_PROPERTY(QString millisecondsString READ millisecondsString NOTIFY timeChanged)
    Q_PROPERTY(bool flashing READ flashing WRITE setFlashing NOTIFY flashingChanged)
    Q_PROPERTY(float seconds READ seconds NOTIFY timeChanged)
    Q_PROPERTY(float hundredth READ hundredth NOTIFY timeChanged)

public:
    enum : int32_t { TypeCode = 12 };
    enum Offset : int {
        HoursOffset = 0,
        MinutesOffset = 4,
        SecondsOffset = 8,
        HundredthsOffset = 12,
        FlashingOffset = 16,
        ValidOffset = 17,
        PayloadSize = 20,
    };
    enum Request : int32_t {
        TimeRequest = 1041,     // int32 hours, minutes, seconds, hundredths; marks the time valid
        FlashingRequest = 1042, // uint8
        ValidRequest = 1043,    // uint8
    };

    explicit TimeTranslator(Property* owner);
    ~TimeTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    void onStateChanged() override;
    // Writes the full text of the current time as "time".
    void toJson(QJsonObject& json, State state) override;
    // Times are written to state files but never restored: nothing is set.
    void fromJson(QJsonObject json) override;

    // ---- Own operations (the first four also serve time controllers) ----------------------------
    void getTime(int& hours, int& minutes, int& seconds, int& hundredths) const override;
    void setTime(int hours, int minutes, int seconds, int hundredths) override;
    bool flashing() const override;
    void setFlashing(bool flashing) override;
    virtual bool isValid() const;
    virtual void setValid(bool valid);

    // ---- Texts
    // ---------------------------------------------------------------------------------------
    // [-]HH:MM:SS:hh with absolute components; empty while the time is not valid.
    QString string() const;
    // string() without the hundredths.
    QString shortString() const;
    // [-][HH:]MM:SS, hours only when not 0.
    QString shortStringOptionalHour() const;
    // As shortStringOptionalHour after carrying over-long hundredths, seconds and minutes.
    QString shortStringOptionalHourNormalized() const;
    // The stored components as two digits (sign kept), whether valid or not.
    QString hoursString() const;
    QString minutesString() const;
    QString secondsString() const;
    // The absolute hundredths as two digits.
    QString millisecondsString() const;
    // The time in seconds (hundredths left out) and in hundredths, whether valid or not.
    float seconds() const;
    float hundredth() const;

signals:
    void flashingChanged();
    void timeChanged();

private:
    // The QML texts `string` and `shortString` are declared writable; writes change nothing.
    void ignoreText(const QString&) {}
    // The current state when it is a Time state; otherwise logs `wrongTypeMessage` and gives the
    // invalid state.
    State ownState(const char* wrongTypeMessage = "Time: Wrong Type") const;
    QString componentText(int offset) const;
};
