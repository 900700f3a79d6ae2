// Translator of a URL (type code 27): a file, folder or network location offered to QML as a QUrl
// and as text, with an editable flag and a resend flag that makes setting an equal URL notify
// again. Every change sets a whole state. Created on the idle thread; setters and reads may be
// used on any thread, the Qt signals come on the thread that changed the URL.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtCore/QUrl>

class UrlTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QString string READ toString NOTIFY urlChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(bool isLocalFile READ isLocalFile NOTIFY urlChanged)

public:
    enum : int32_t { TypeCode = 27 };

    explicit UrlTranslator(Property* owner);
    ~UrlTranslator() override;

    // The text form of the URL; empty when the current state is not a URL state.
    QString toString() const override;
    void onStateChanged() override;
    void toJson(QJsonObject& json, State state) override;
    // A text that is no URL is refused (logged, the value unchanged).
    void fromJson(QJsonObject json) override;
    QString jsonRefusal(const QJsonObject& json) const override;

    virtual const char* valueType() const { return "DiscreteValue"; }
    virtual QString string() const { return toString(); }

    QUrl url() const;
    // Sets a new URL state keeping both flags; the same URL again only when the resend flag is set.
    void setUrl(const QUrl& url);
    bool editable() const;
    // Sets a copy of the state with the editable flag replaced.
    void setEditable(bool editable);
    bool isLocalFile() const { return url().isLocalFile(); }

    // The URL a state holds: the empty URL without text or when it is not a URL state.
    static QUrl urlOf(const State& state);

signals:
    void urlChanged();
    void editableChanged();

private:
    State ownState() const;
};
