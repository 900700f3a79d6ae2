// Translator of continuous values (type code 0): levels, knobs, faders, amounts. The property keeps
// one value normalised to 0..1 with its range, curve, grid and printf format for display, a default
// and a stored value, and the soft take-over state of hardware controls. Every change is sent as a
// request through the state map and applied here to a fresh copy of the payload. Created on the
// idle thread; setters and reads may be used on any thread, the Qt signals come on the thread that
// changed the value.
#pragma once

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/Translator.h"

class NormalizedFloatTranslator : public Translator, public ExternalControllerTranslator
{
    Q_OBJECT
    Q_INTERFACES(ExternalControllerTranslator)
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(float unnormalized READ unnormalized WRITE setUnnormalized NOTIFY valueChanged)
    Q_PROPERTY(
        float defaultValue READ defaultValue WRITE setDefaultValue NOTIFY defaultValueChanged)
    Q_PROPERTY(bool flashing READ flashing NOTIFY flashChanged)
    Q_PROPERTY(float softValue READ softValue WRITE setSoftValue NOTIFY softValueChanged)
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    Q_PROPERTY(float minimum READ minimum WRITE setMinimum NOTIFY minimumChanged)
    Q_PROPERTY(float maximum READ maximum WRITE setMaximum NOTIFY maximumChanged)
    Q_PROPERTY(bool showSoft READ showSoft NOTIFY showSoftChanged)
    Q_PROPERTY(float zeroValue READ zeroValue NOTIFY minimumChanged)
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(float grid READ grid NOTIFY gridChanged)

public:
    // Payload layout of type 0 (88 bytes, then a subclass's extension).
    enum Offset : int {
        TimeOffset = 16,
        ValueOffset = 24,
        DefaultValueOffset = 28,
        SoftValueOffset = 32,
        StoredValueOffset = 36,
        MinimumOffset = 40,
        MaximumOffset = 44,
        GridOffset = 48,
        CurveOffset = 52,
        FormatOffset = 56,
        FormatWidth = 32,
        PayloadSize = 88,
    };
    // Request codes.
    enum Request : int32_t {
        SetValueRequest = 1001,     // int32 change type, uint32 take-over type, float, double time
        DefaultValueRequest = 1002, // float
        StoreRequest = 1003,        // float
        RestoreRequest = 1004,
        FlashingRequest = 1005, // uint8
        EditableRequest = 1006, // uint8
        ShowSoftRequest = 1007, // uint8
        RangeRequest = 1008,    // float minimum, float maximum
        StepRequest = 1009,     // float normalised step
        MarkTakenOverRequest = 1010,
        ClearTakenOverRequest = 1011,
        ResetNonValueRequest = 1012,
        FormatRequest = 1013,    // char[32]
        SoftValueRequest = 1014, // float
        GridRequest = 1015,      // float
    };
    // Bit of a take-over type that forces the take-over.
    static constexpr uint kForceTakeOver = 0x10000000u;

    explicit NormalizedFloatTranslator(Property* owner);
    ~NormalizedFloatTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    bool isCombinable(const State& earlier, const State& later) const override;
    QString toString() const override;
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // ---- Reads (0, false or empty when the current state is not of this kind) ------------------
    float value() const override;
    float defaultValue() const override;
    virtual float softValue() const;
    virtual bool showSoft() const;
    const char* valueType() const override;
    QString string() const override;
    int lastChangeType() const override;
    Q_INVOKABLE virtual int lastTakeOverType() const;
    bool flashing() const override;
    bool editable() const override;
    float unnormalized() const override;
    virtual float minimum() const;
    virtual float maximum() const;
    virtual QString format() const;
    virtual float grid() const;
    double lastChangeTime() const override;
    float zeroValue() const;

    // ---- Requests
    // ---------------------------------------------------------------------------------
    virtual void setDefaultValue(float value);
    void markTakenOver() override;
    void clearTakenOver() override;
    void storeState() override;
    void restoreState() override;
    void setFlashing(bool flashing) override;
    void setEditable(bool editable) override;
    // Sets the displayed value (grid-rounded) with change type 0.
    void setUnnormalized(float value) { setUnnormalized(0u, value); }
    virtual void setUnnormalized(uint changeType, float value);
    virtual void setMinimum(float minimum);
    virtual void setMaximum(float maximum);
    virtual void setRange(float minimum, float maximum);
    // Accepts at most 31 bytes of UTF-8 holding at most one numeric conversion; anything else is
    // refused with a warning and leaves the format as it is.
    virtual void setFormat(const QString& format);
    virtual void setGrid(float grid);
    void setShowSoft(bool showSoft) override;
    // Parses a typed number ("," and "." both read as decimal point) and sets it as the displayed
    // value; text that is no number only re-announces the current text.
    void setString(const QString& text);
    virtual void setValue(uint takeOverType, uint changeType, float value);
    virtual void incValue(bool roundRobin, bool unNormalized, float diff, float limit,
                          float lowLimit, double timestamp);
    virtual void decValue(bool roundRobin, bool unNormalized, float diff, float limit,
                          float highLimit, double timestamp);

    // ---- Conversions (a subclass may replace them together with the own-kind test) -------------
    // Displayed value of the normalised value x under the mapping of `state`, grid applied.
    virtual float toUnnormalized(const State& state, float x) const;
    // Normalised value (0..1) of the displayed value u under the mapping of `state`; no grid.
    virtual float toNormalized(const State& state, float u) const;
    virtual bool isOwnStateType(const State& state) const;

public slots:
    void setValueToDefault() override;
    void setValue(float value, uint takeOverType = 0, uint changeType = 0) override;
    void incValue(float diff, float limit, float lowLimit, bool roundRobin,
                  bool unNormalized = false, double timestamp = 0.0) override;
    void decValue(float diff, float limit, float highLimit, bool roundRobin,
                  bool unNormalized = false, double timestamp = 0.0) override;
    // Moves the value by a normalised step, without grid.
    virtual void inc(float delta);
    virtual void dec(float delta);
    void setSoftValue(float value) override;
    void resetNonValueRelated() override;

signals:
    void valueChanged();
    void defaultValueChanged();
    void stringChanged();
    void softValueChanged();
    void flashChanged();
    void editableChanged();
    void showSoftChanged();
    void minimumChanged();
    void maximumChanged();
    void formatChanged();
    void gridChanged();

protected:
    // The current state when it is of this kind, else the invalid state.
    State ownState() const;
    // The display text of `state`'s value.
    QString valueText(const State& state) const;
    void sendValueRequest(int32_t changeType, uint takeOverType, float value, double time);
};
