// Translator of level meters (type code 13): a mono, a left and a right level, each kept in one
// byte (0..255 for 0.0..1.0) so that a meter fed many times a second only changes its property
// when a displayed step changes. As a controller target it has no steps, defaults or stored
// values. Setters may be called on any thread; valueChanged() comes on the thread that changed the
// levels. A meter never emits stateChanged().
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

class MeterTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(float value READ value NOTIFY valueChanged)
    Q_PROPERTY(float leftValue READ leftValue NOTIFY valueChanged)
    Q_PROPERTY(float rightValue READ rightValue NOTIFY valueChanged)

public:
    enum : int32_t { TypeCode = 13 };
    enum Offset : int {
        ValueOffset = 24,
        LeftValueOffset = 25,
        RightValueOffset = 26,
        PayloadSize = 32,
    };
    enum Request : int32_t {
        LevelsRequest = 1039,   // 3 bytes: value, left, right
        FlashingRequest = 1040, // uint8
    };

    explicit MeterTranslator(Property* owner);
    ~MeterTranslator() override;

    // A level as its byte: f * 255 + 0.5, cut toward zero, limited to 0..255 (not a number: 0).
    static uint8_t quantize(float level);

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    // Emits valueChanged() only (no stateChanged()).
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // ---- Own operations
    // ---------------------------------------------------------------------------- Sets all three
    // levels to `level`.
    void setValue(float level);
    // Sends the three levels when at least one displayed byte changes; nothing otherwise.
    void setValues(float value, float left, float right);
    float leftValue() const;
    float rightValue() const;

    // ---- ExternalControllerTranslator
    // ------------------------------------------------------------ setValues(value, value, value);
    // the take-over and change types are ignored.
    void setValue(float value, unsigned int takeOverType, unsigned int changeType) override;
    float value() const override;
    float defaultValue() const override { return 0.0f; }
    void incValue(float, float, float, bool, bool, double) override {}
    void decValue(float, float, float, bool, bool, double) override {}
    // Sends all-zero levels, even when they are zero already.
    void setValueToDefault() override;
    void storeState() override {}
    void restoreState() override {}
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override { return "Meter"; }
    QString string() const override { return QString(); }
    int lastChangeType() const override { return 0; }
    bool flashing() const override;
    void setFlashing(bool flashing) override;
    bool editable() const override { return true; }
    void setEditable(bool) override {}
    void setShowSoft(bool) override {}
    void setSoftValue(float) override {}
    float unnormalized() const override { return value(); }

signals:
    void valueChanged();

private:
    void sendLevels(uint8_t value, uint8_t left, uint8_t right);
    float level(int offset) const;
};
