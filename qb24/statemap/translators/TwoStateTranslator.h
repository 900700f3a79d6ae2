// Translator of on/off properties (type code 1): buttons, switches, modes. Keeps value, default,
// stored value, toggle mode, the two display texts, flags, a learned expression and the count of
// off-to-on changes in one 160-byte payload, and changes it only by sending requests through the
// state map. Created on the idle thread; setters and reads may be used on any thread, the Qt
// signals come on the thread that changed the value.
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

#include <QtCore/QStringList>

class TwoStateTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(QString string READ string NOTIFY valueChanged)
    Q_PROPERTY(QString translatedString READ translatedString NOTIFY valueChanged)
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool state READ state WRITE setState NOTIFY toggled)
    Q_PROPERTY(bool flashing READ flashing WRITE setFlashing NOTIFY flashChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(int stateTrueCount READ stateTrueCount NOTIFY valueChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY valueChanged)
    Q_PROPERTY(int numEntries READ numEntries NOTIFY stringChanged)
    Q_PROPERTY(QStringList entries READ entries NOTIFY stringChanged)
    Q_PROPERTY(QStringList translatedEntries READ translatedEntries NOTIFY stringChanged)
    Q_PROPERTY(QString learnedExpression READ learnedExpression NOTIFY valueChanged)
    Q_PROPERTY(QString valueType READ getValueType NOTIFY valueChanged)

public:
    // Payload layout of types 1, 2 and 3 (after the common 12-byte header).
    enum Offset : int {
        ValueOffset = 24,
        DefaultValueOffset = 25,
        StoredValueOffset = 26,
        TogglesOffset = 27,
        OffTextOffset = 28,
        OnTextOffset = 60,
        TextWidth = 32,
        LearnedExpressionOffset = 92,
        LearnedExpressionWidth = 64,
        StateTrueCountOffset = 156,
        PayloadSize = 160,
    };
    // Request codes of the family.
    enum Request : int32_t {
        SetValueRequest = 1023,
        ShowSoftRequest = 1024,
        FlashingRequest = 1025,
        ResetNonValueRequest = 1026,
        EditableRequest = 1027,
        LearnedExpressionRequest = 1028,
        TextRequest = 1029,
    };

    explicit TwoStateTranslator(Property* owner);
    ~TwoStateTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    bool isCombinable(const State& earlier, const State& later) const override;
    QString toString() const override;
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // ---- ExternalControllerTranslator and own operations ---------------------------------------
    void setValue(float value, uint takeOverType, uint changeType) override;
    // QML write of `value`: on when the number is not 0.
    void setValue(float value) { setValue(value, 0, 0); }
    float value() const override;
    float defaultValue() const override;
    void setValueToDefault() override;
    void storeState() override;
    void restoreState() override;
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override;
    QString string() const override;
    int lastChangeType() const override;
    bool flashing() const override;
    void setFlashing(bool flashing) override;
    bool editable() const override;
    void setEditable(bool editable) override;
    virtual int stateTrueCount() const;
    float unnormalized() const override;
    // Value request {change type 0, take-over type 0, state}.
    virtual void setState(bool state);
    virtual bool state() const;
    void setShowSoft(bool showSoft) override;
    void setSoftValue(float softValue) override { Q_UNUSED(softValue); }
    void setLearnedExpression(const QString& expression) override;
    QString learnedExpression() const override;

    QString translatedString() const;
    int index() const;
    void setIndex(int index);
    int numEntries() const { return 2; }
    QStringList entries() const;
    QStringList translatedEntries() const;

public slots:
    // The arguments are ignored: a toggling translator flips, any other switches on (inc) or off
    // (dec).
    void incValue(float diff, float limit, float lowLimit = 0.0f, bool roundRobin = false,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void decValue(float diff, float limit, float highLimit = 0.0f, bool roundRobin = false,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void resetNonValueRelated() override;
    // Replaces the text for on (state true) or for off, cut to 31 bytes of UTF-8.
    void setStringForState(QString string, bool state);
    QString stringForState(bool state) const;
    QString getValueType() const;

signals:
    void valueChanged();
    void toggled();
    void flashChanged();
    void stringChanged();
    void editableChanged();

protected:
    // Sends request 1023 {changeType, takeOverType, value}.
    void sendValueRequest(uint changeType, uint takeOverType, bool on);
    // True when `state` carries a payload of this family.
    static bool hasTwoStatePayload(const State& state);
    // The current state when it is of this family, else the invalid state (reads then answer
    // off, false and empty texts).
    State ownState() const;
};
