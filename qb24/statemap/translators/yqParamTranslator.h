// yqParamTranslator: translator of properties that mirror one parameter of a DSP module (type code
// 21): the normalised value, its default, the step count of the parameter and the parameter's
// display text. The DSP parameter wrapper builds the states; this translator shows them to QML and
// turns QML's writes into new whole states (it never sends requests and never talks to the
// module). Created on the idle thread; reads and writes may be used on any thread, the Qt signals
// come on the thread that changed the value.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtCore/QByteArray>

class yqParamTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(
        float defaultValue READ defaultValue WRITE setDefaultValue NOTIFY defaultValueChanged)
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY stepsChanged)

public:
    enum : int32_t { StateType = 21 };
    // Payload layout (little-endian): the text with its zero byte starts at TextOffset; the payload
    // is the text length + 20 bytes.
    enum Offset : int {
        ValueOffset = 0,
        DefaultValueOffset = 4,
        StepsOffset = 8,
        TextLengthOffset = 12,
        TextOffset = 16,
        FixedSize = 20,
    };

    explicit yqParamTranslator(Property* owner);
    ~yqParamTranslator() override;

    // A type-21 state: value, default, step count (0: continuous) and the UTF-8 display text.
    static State createState(float value, float defaultValue, int32_t steps,
                             const QByteArray& text);
    // The display text of a type-21 state (the stored length, or up to the zero byte when it is
    // -1), never read beyond the payload; empty for another kind.
    static QString textOf(const State& state);

    // ---- Translator ----------------------------------------------------------------------------
    // Every request is ignored: the current state comes back unchanged.
    State applyRequest(const State& current, const State& request) override;
    bool isCombinable(const State& earlier, const State& later) const override;
    // The `string` text.
    QString toString() const override;
    // Emits valueChanged, stringChanged, editableChanged, defaultValueChanged, stepsChanged, then
    // the base hook.
    void onStateChanged() override;

    // ---- Own operations (reads answer 0 or empty when the state is not of this kind) ------------
    // Clamps to 0..1 and, with steps, rounds to the nearest step; sends a new state only when the
    // value changes.
    virtual void setValue(float value);
    virtual float value() const;
    virtual float defaultValue() const;
    // Sends a new state when the default changes (not clamped).
    virtual void setDefaultValue(float value);
    // "yqParam".
    virtual const char* valueType() const;
    // Always true.
    virtual bool editable() const;
    // Has no effect (the text of a parameter is always editable).
    virtual void setEditable(bool editable);

    QString string() const;
    // Sends a new state with the text when it differs from the current one.
    void setString(const QString& text);
    int steps() const;
    // Sends a new state when the step count changes.
    void setSteps(int steps);

public slots:
    // json["value"] := the value of the property's current state (`state` is not read).
    void toJson(QJsonObject& json, State state) override;
    // setValue with json["value"] (0 when missing or not a number).
    void fromJson(QJsonObject json) override;

signals:
    void valueChanged();
    void defaultValueChanged();
    void stringChanged();
    void editableChanged();
    void stepsChanged();

private:
    // The current state when it is of this kind, else the invalid state (logs the wrong type).
    State ownState() const;
    // A copy of `state` with one field replaced, set as the property's whole state.
    template <typename T>
    void setField(const State& state, int offset, T value);
};
