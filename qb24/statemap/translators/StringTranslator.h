// Translator of text properties (type code 8): names, labels, paths, configuration values and the
// JSON text that mirrors a remote property. The payload is the UTF-8 text followed by a resend
// flag byte and an editable byte. Created on the idle thread; reads and writes may be used on any
// thread, the Qt signals come on the thread that changed the value.
#pragma once

#include "statemap/tree/Translator.h"

class StringTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(QString translatedString READ translatedString NOTIFY stringChanged)
    Q_PROPERTY(bool isExistingPath READ isExistingPath)
    Q_PROPERTY(bool isExistingFile READ isExistingFile)

public:
    enum : int32_t { StateType = 8 };

    explicit StringTranslator(Property* owner);
    ~StringTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    // The text: the payload without its two flag bytes, up to the first zero byte.
    QString toString() const override;
    // Emits stringChanged, editableChanged, then the base hook.
    void onStateChanged() override;

    // ---- Own operations ------------------------------------------------------------------------
    // "DiscreteValue".
    virtual const char* valueType() const;
    // Same as toString.
    virtual QString string() const;

    // Publishes a new text (keeping both flags). An equal text is published again only when the
    // resend flag is set.
    void setString(const QString& text);
    // The same with a zero-terminated UTF-8 text; null counts as empty.
    void setString(const char* text);
    bool editable() const;
    // Publishes a copy with the editable byte set, also when it does not change.
    void setEditable(bool editable);
    bool resendFlag() const;

    // Qt translation of the text (context "StringTranslator", source "StateTranslator").
    QString translatedString() const;
    // Whether a directory exists at the (cleaned) path in the text.
    bool isExistingPath() const;
    // Whether a file or directory exists at the text.
    bool isExistingFile() const;

public slots:
    // json["string"] := the text of `state` (empty for another kind).
    void toJson(QJsonObject& json, State state) override;
    // Sets json["string"] when it differs from the current text. The editable flag is not saved.
    void fromJson(QJsonObject json) override;

signals:
    void stringChanged();
    void editableChanged();

private:
    // The current state when it is a text; logs the wrong-type message otherwise.
    bool currentText(State& out) const;
};
