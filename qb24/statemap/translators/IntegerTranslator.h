// Translator of whole-number properties with a range (type code 10): list indexes, bar counts,
// status numbers. Keeps value, default, stored value and range in the property's 48-byte state,
// offers them to QML as `unnormalized` and a normalised `value`, and lets controllers step the
// number with or without wrap-around. Created on the idle thread; setters and reads may be used on
// any thread (setters only send requests through the state map); Qt signals come on the thread
// that changed the value.
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

class IntegerTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(int unnormalized READ unnormalizedValue WRITE setUnnormalized NOTIFY valueChanged)
    Q_PROPERTY(float value READ value WRITE setNormalizedValue NOTIFY valueChanged)
    Q_PROPERTY(int defaultValue READ defaultIntValue NOTIFY defaultValueChanged)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum NOTIFY minimumChanged)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum NOTIFY maximumChanged)
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(bool flashing READ flashing NOTIFY flashingChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    Q_PROPERTY(QString valueType READ getValueType NOTIFY valueChanged)

public:
    enum : int32_t { TypeCode = 10 };
    // Payload layout after the common 12-byte header.
    enum Offset : int {
        ValueOffset = 24,
        DefaultValueOffset = 28,
        StoredValueOffset = 32,
        MinimumOffset = 36,
        MaximumOffset = 40,
        PayloadSize = 48,
    };
    // Request codes of the kind.
    enum Request : int32_t {
        SetValueRequest = 1016, // int32 change type, int32 take-over type, int32 value
        UnusedRequest = 1017,   // never sent; applying it changes nothing
        RangeRequest = 1018,    // int32 minimum, int32 maximum
        StoreRequest = 1019,    // int32 value to store
        RestoreRequest = 1020,  // no payload
        FlashingRequest = 1021, // uint8
        EditableRequest = 1022, // uint8
    };

    explicit IntegerTranslator(Property* owner);
    ~IntegerTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    QString toString() const override;
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // ---- ExternalControllerTranslator
    // ------------------------------------------------------------ Sets minimum + (maximum -
    // minimum) * value, rounded and clamped; values outside 0..1 are logged.
    void setValue(float value, unsigned int takeOverType, unsigned int changeType) override;
    // (value - minimum) / (maximum - minimum); 0 for an empty or single-value range.
    float value() const override;
    float defaultValue() const override;
    void storeState() override;
    void restoreState() override;
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override { return "IntegerValue"; }
    QString string() const override { return toString(); }
    int lastChangeType() const override;
    bool flashing() const override;
    void setFlashing(bool flashing) override;
    bool editable() const override;
    void setEditable(bool editable) override;
    void setShowSoft(bool) override {}
    void setSoftValue(float) override {}
    float unnormalized() const override;

    // ---- Own operations
    // ---------------------------------------------------------------------------- The number
    // itself, and n clamped into the range as a value request.
    int unnormalizedValue() const;
    void setUnnormalized(int value);
    // QML write of `value`: take-over type 0, change type 0.
    void setNormalizedValue(float value) { setValue(value, 0, 0); }
    int defaultIntValue() const;
    int minimum() const;
    int maximum() const;
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // A text read as a decimal integer sets the number; any other text is ignored.
    void setString(const QString& text);

public slots:
    // Steps the number up by lround(lo + (hi - lo) * diff) - lo (at least 1), lo and hi being the
    // controller's range cut to integers; wraps within the range or clamps to it.
    void incValue(float diff, float rangeMax, float rangeMin, bool roundRobin = true,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void decValue(float diff, float rangeMin, float rangeMax, bool roundRobin = true,
                  bool unNormalized = false, double timestamp = 0.0) override;
    QString getValueType() const { return QStringLiteral("IntegerValue"); }
    // Moves the value into [minimumValue, maximumValue] first when it lies outside, then sets the
    // range.
    void setRange(int minimumValue, int maximumValue);
    void setValueToDefault() override;

signals:
    void valueChanged();
    void defaultValueChanged();
    void minimumChanged();
    void maximumChanged();
    void flashingChanged();
    void editableChanged();
    void stringChanged();

private:
    // The current state when it is an Integer state; otherwise logs the kind's wrong-type message
    // and gives the invalid state (reads then answer 0).
    State ownState() const;
    void sendValueRequest(int32_t changeType, int32_t takeOverType, int32_t value);
    // Shared by incValue and decValue: direction +1 or -1.
    void step(int direction, float diff, float from, float to, bool roundRobin);
};
