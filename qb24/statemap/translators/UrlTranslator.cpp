#include "statemap/translators/UrlTranslator.h"

#include "statemap/base/StateMapLogging.h"

#include <QtCore/QJsonValue>

UrlTranslator::UrlTranslator(Property* owner) : Translator(owner) {}

UrlTranslator::~UrlTranslator() = default;

State UrlTranslator::ownState() const
{
    State state = getState();
    // The two flag bytes are always there in a URL state.
    if (!isStateOfType(state, TypeCode) || state.size() < 2) {
        qCDebug(lcTranslator) << "Url: Wrong Type";
        return State();
    }
    return state;
}

QUrl UrlTranslator::urlOf(const State& state)
{
    if (!isStateOfType(state, TypeCode) || state.size() < 3)
        return QUrl();
    return QUrl(QString::fromUtf8(reinterpret_cast<const char*>(state.data()), state.size() - 2),
                QUrl::TolerantMode);
}

QUrl UrlTranslator::url() const
{
    return urlOf(ownState());
}

QString UrlTranslator::toString() const
{
    return url().toString();
}

bool UrlTranslator::editable() const
{
    const State state = ownState();
    return state.isValid() && state.read<uint8_t>(state.size() - 1) != 0;
}

void UrlTranslator::setUrl(const QUrl& url)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    const bool resend = state.read<uint8_t>(state.size() - 2) != 0;
    const bool editable = state.read<uint8_t>(state.size() - 1) != 0;
    if (url != urlOf(state))
        setWholeState(State::makeUrl(url, resend, editable));
    else if (resend)
        setWholeState(state);
}

void UrlTranslator::setEditable(bool editable)
{
    const State state = ownState();
    if (!state.isValid())
        return;
    uint8_t* p = nullptr;
    State next = State::deepCopy(state, &p);
    p[state.size() - 1] = editable ? 1 : 0;
    setWholeState(next);
}

void UrlTranslator::onStateChanged()
{
    emit urlChanged();
    emit editableChanged();
    Translator::onStateChanged();
}

void UrlTranslator::toJson(QJsonObject& json, State state)
{
    json[QStringLiteral("url")] = urlOf(state).toString();
}

QString UrlTranslator::jsonRefusal(const QJsonObject& json) const
{
    const QString text = json.value(QStringLiteral("url")).toString();
    if (text.isEmpty())
        return QString();
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.isEmpty())
        return QString();
    return QStringLiteral("not a valid URL (%1): %2").arg(url.errorString(), text);
}

void UrlTranslator::fromJson(QJsonObject json)
{
    const QString refusal = jsonRefusal(json);
    if (!refusal.isEmpty()) {
        qCWarning(lcTranslator).noquote() << "Refusing the value of a URL property:" << refusal;
        return;
    }
    const QUrl saved(json.value(QStringLiteral("url")).toString(), QUrl::TolerantMode);
    if (saved != url())
        setUrl(saved);
}
