// Translator of type code 15: any bytes, exchanged with QML as a QByteArray and saved as Base64
// text. Changes only by whole states. Created on the idle thread; reads and writes may be used on
// any thread.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtCore/QByteArray>

class ByteArrayTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QByteArray bytearray READ bytearray WRITE setBytearray NOTIFY valueChanged)
    Q_PROPERTY(qulonglong size READ size NOTIFY valueChanged)

public:
    enum : int32_t { StateType = 15 };

    explicit ByteArrayTranslator(Property* owner);
    ~ByteArrayTranslator() override;

    // A type 15 State holding a copy of the bytes (no payload when empty).
    static State makeState(const QByteArray& bytes);

    // Emits valueChanged, then the base hook.
    void onStateChanged() override;

    // A copy of the payload bytes.
    QByteArray bytearray() const;
    // Publishes the bytes as a whole state, also when they are unchanged.
    void setBytearray(const QByteArray& bytes);
    qulonglong size() const;

public slots:
    // json["state"] := Base64 of the bytes of `state`.
    void toJson(QJsonObject& json, State state) override;
    // Decodes json["state"] from Base64 and sets it.
    void fromJson(QJsonObject json) override;

signals:
    void valueChanged();

private:
    State readState() const;
};
