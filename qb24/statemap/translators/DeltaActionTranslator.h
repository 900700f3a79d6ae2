// Translator of relative actions (type code 7): properties that receive signed steps rather than
// positions. Each step replaces the value with the step itself (with its time stamp and a change
// type telling the direction), so every step reaches the observers as a change of its own. Nothing
// is accumulated and nothing is saved. Created on the idle thread; setters and reads may be used on
// any thread, the Qt signals come on the thread that changed the value.
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

class DeltaActionTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY valueChanged)

public:
    // Payload layout of type 7 (32 bytes).
    enum Offset : int {
        TimeOffset = 16,
        ValueOffset = 24,
        PayloadSize = 32,
    };
    enum Request : int32_t {
        SetValueRequest = 1030,  // int32 change type, int32 take-over type, float value
        IncrementRequest = 1031, // float step, float limit, double time
        DecrementRequest = 1032, // float step (negated), float limit, double time
        FlashingRequest = 1033,  // uint8
        EditableRequest = 1034,  // uint8
        ShowSoftRequest = 1035,  // uint8
        RestoreRequest = 1036,
        MarkTakenOverRequest = 1037,
        ResetNonValueRequest = 1038,
    };

    explicit DeltaActionTranslator(Property* owner);
    ~DeltaActionTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    QString toString() const override;
    void onStateChanged() override;
    // A delta action has no saved form: both do nothing.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // ---- ExternalControllerTranslator and own operations ---------------------------------------
    float value() const override;
    float defaultValue() const override { return 0.0f; }
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override;
    QString string() const override;
    int lastChangeType() const override;
    bool flashing() const override;
    void setFlashing(bool flashing) override;
    bool editable() const override;
    void setEditable(bool editable) override;
    float unnormalized() const override;
    void setShowSoft(bool showSoft) override;
    void setSoftValue(float softValue) override { Q_UNUSED(softValue); }
    double lastChangeTime() const override;
    // Request 1030 {changeType, takeOverType, value}; the value is taken as it is.
    virtual void setValue(uint takeOverType, uint changeType, float value);
    // Request 1031 {diff, limit, timestamp}; only the step and the time matter.
    virtual void incValue(bool roundRobin, bool unNormalized, float diff, float limit,
                          float lowLimit, double timestamp);
    // Request 1032 {-diff, limit, timestamp}.
    virtual void decValue(bool roundRobin, bool unNormalized, float diff, float limit,
                          float highLimit, double timestamp);
    // Writing the text is accepted and ignored.
    void setString(const QString& text) { Q_UNUSED(text); }

public slots:
    void setValue(float value, uint takeOverType = 0, uint changeType = 0) override;
    void incValue(float diff, float limit, float lowLimit = 0.0f, bool roundRobin = true,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void decValue(float diff, float limit, float highLimit = 1.0f, bool roundRobin = true,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void setValueToDefault() override;
    void storeState() override {}
    void restoreState() override;
    void resetNonValueRelated() override;

signals:
    void valueChanged();
    void stringChanged();
    void flashChanged();

private:
    void sendStep(int32_t type, float step, float limit, double timestamp);
    State ownState() const;
};
