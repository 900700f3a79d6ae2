#include "statemap/translators/StringListTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"
#include "statemap/translators/StringListPayload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using ControllerPayload::put;
using namespace ControllerPayload;

namespace {

// Change types written through request 1046.
float clamp01(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// Truncation toward zero that stays inside the int32 range (NaN gives 0).
int32_t truncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    const double d = std::trunc(double(v));
    if (d <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (d >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(d);
}

// The value mapping of the discrete kinds: entry c of n as a normalised value and back.
int32_t mapThroughValue(int64_t c, int32_t n)
{
    if (n < 2)
        return 0;
    const float x = float(c) / float(n - 1);
    return truncToInt(0.5f + float(n - 1) * x);
}

} // namespace

StringListTranslator::StringListTranslator(Property* owner) : Translator(owner) {}

StringListTranslator::~StringListTranslator() = default;

bool StringListTranslator::isOwnStateType(const State& state) const
{
    return state.type() == StateType;
}

int32_t StringListTranslator::entryCount(const State& state) const
{
    return StringListPayload(state).count();
}

bool StringListTranslator::readOwnState(State& out) const
{
    out = getState();
    if (isOwnStateType(out))
        return true;
    qCDebug(lcTranslator, "StringList: Wrong Type");
    return false;
}

void StringListTranslator::sendIndexRequest(int32_t index, int32_t takeOverType, int32_t changeType)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SetIndexRequest, 12, p);
    put<int32_t>(p, 0, index);
    put<int32_t>(p, 4, takeOverType);
    put<int32_t>(p, 8, changeType);
    sendRequest(request);
}

// ---- Requests
// ------------------------------------------------------------------------------------

State StringListTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type < SetIndexRequest || type > EditableRequest || !isOwnStateType(current))
        return current;
    if (!StringListPayload(current).isValid())
        return current;
    static const int32_t requestSizes[] = {12, 4, 1};
    if (request.size() < requestSizes[type - SetIndexRequest])
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    switch (type) {
    case SetIndexRequest: {
        put<int32_t>(p, StringListPayload::IndexOffset, request.read<int32_t>(0));
        const int32_t takeOverType = request.read<int32_t>(4);
        if (takeOverType != -1) {
            put<int32_t>(p, StringListPayload::TakeOverTypeOffset, takeOverType);
            put<int32_t>(p, StringListPayload::ChangeTypeOffset, request.read<int32_t>(8));
        }
        break;
    }
    case StoreIndexRequest:
        put<int32_t>(p, StringListPayload::StoredIndexOffset, request.read<int32_t>(0));
        break;
    case EditableRequest: p[StringListPayload::EditableOffset] = request.read<uint8_t>(0); break;
    }
    return next;
}

// ---- Reading
// -------------------------------------------------------------------------------------

QString StringListTranslator::selectedText(const State& state, int32_t limit) const
{
    StringListPayload payload(state);
    if (!payload.isValid())
        return QString();
    const int32_t i = payload.index();
    if (i < 0 || i >= limit)
        return QString();
    return payload.entryText(i);
}

QString StringListTranslator::toString() const
{
    State state;
    if (!readOwnState(state))
        return QString();
    return selectedText(state, entryCount(state));
}

QString StringListTranslator::string() const
{
    return toString();
}

int StringListTranslator::numEntries() const
{
    State state;
    if (!readOwnState(state))
        return 0;
    return entryCount(state);
}

float StringListTranslator::value() const
{
    State state;
    if (!readOwnState(state))
        return 0.0f;
    StringListPayload payload(state);
    const int32_t n = entryCount(state);
    if (!payload.isValid() || n < 2)
        return 0.0f;
    return float(payload.index()) / float(n - 1);
}

float StringListTranslator::defaultValue() const
{
    State state;
    if (!readOwnState(state))
        return 0.0f;
    StringListPayload payload(state);
    const int32_t n = entryCount(state);
    if (!payload.isValid() || n < 2)
        return 0.0f;
    return float(payload.defaultIndex()) / float(n - 1);
}

int StringListTranslator::index() const
{
    State state;
    if (!readOwnState(state))
        return -1;
    StringListPayload payload(state);
    return payload.isValid() ? payload.index() : -1;
}

int StringListTranslator::defaultIndex() const
{
    State state;
    if (!readOwnState(state))
        return -1;
    StringListPayload payload(state);
    return payload.isValid() ? payload.defaultIndex() : -1;
}

bool StringListTranslator::state() const
{
    State state;
    if (!readOwnState(state))
        return false;
    StringListPayload payload(state);
    return payload.isValid() && payload.index() != 0;
}

float StringListTranslator::unnormalized() const
{
    State state;
    if (!readOwnState(state))
        return 0.0f;
    StringListPayload payload(state);
    return payload.isValid() ? float(payload.index()) : 0.0f;
}

int StringListTranslator::lastChangeType() const
{
    State state;
    if (!readOwnState(state))
        return 0;
    StringListPayload payload(state);
    return payload.isValid() ? payload.changeType() : 0;
}

bool StringListTranslator::editable() const
{
    State state;
    if (!readOwnState(state))
        return true;
    StringListPayload payload(state);
    return payload.isValid() ? payload.editable() : true;
}

const char* StringListTranslator::valueType() const
{
    return "DiscreteValue";
}

QStringList StringListTranslator::entries() const
{
    State state;
    if (!readOwnState(state))
        return QStringList();
    return StringListPayload(state).texts();
}

QString StringListTranslator::joinedEntries() const
{
    return entries().join(QLatin1Char(','));
}

QStringList StringListTranslator::translatedEntries() const
{
    State state;
    if (!readOwnState(state))
        return QStringList();
    StringListPayload payload(state);
    const int32_t n = std::min(entryCount(state), payload.count());
    QStringList list;
    list.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        const QByteArray text = payload.entryBytes(i);
        list.append(
            QCoreApplication::translate("StringListTranslator", "PropertyValue", text.constData()));
    }
    return list;
}

QString StringListTranslator::translatedString() const
{
    const QByteArray text = toString().toUtf8();
    return QCoreApplication::translate("StringListTranslator", "StateTranslator", text.constData());
}

// ---- Writing
// -------------------------------------------------------------------------------------

void StringListTranslator::setIndex(int i)
{
    State state;
    if (!readOwnState(state))
        return;
    if (!StringListPayload(state).isValid() || i < 0 || i >= entryCount(state))
        return;
    sendIndexRequest(i, 0, IndexSet);
}

int32_t StringListTranslator::indexOfText(const State& state, const QString& text) const
{
    StringListPayload payload(state);
    const int32_t n = payload.count();
    for (int32_t i = 0; i < n; ++i) {
        if (payload.entryText(i) == text)
            return i;
    }
    return -1;
}

void StringListTranslator::setString(const QString& text)
{
    State state;
    if (!readOwnState(state))
        return;
    const int32_t i = indexOfText(state, text);
    if (i >= 0)
        setIndex(i);
}

void StringListTranslator::setValue(float value, uint takeOverType, uint changeType)
{
    State state;
    if (!readOwnState(state) || !StringListPayload(state).isValid())
        return;
    const float v = clamp01(value);
    const int32_t n = entryCount(state);
    const int32_t i = n < 2 ? 0 : truncToInt(float(n - 1) * v + 0.5f);
    sendIndexRequest(i, int32_t(takeOverType), int32_t(changeType));
}

void StringListTranslator::setState(bool state)
{
    setValue(state ? 1.0f : 0.0f, 0, 0);
}

void StringListTranslator::stepValue(bool up, float limit, float otherLimit, bool roundRobin)
{
    State state;
    if (!readOwnState(state))
        return;
    StringListPayload payload(state);
    if (!payload.isValid())
        return;
    const int32_t n = entryCount(state);
    const float m = float(n - 1);
    int64_t c = int64_t(payload.index()) + (up ? 1 : -1);
    const int64_t edge = truncToInt(0.1f + clamp01(limit) * m);
    if (roundRobin && payload.wrap()) {
        if (up ? c > edge : c < edge)
            c = truncToInt(0.1f + clamp01(otherLimit) * m);
    } else {
        c = up ? std::min(c, edge) : std::max(c, edge);
    }
    sendIndexRequest(mapThroughValue(c, n), 0, up ? Increment : Decrement);
}

void StringListTranslator::incValue(float diff, float limit, float lowLimit, bool roundRobin,
                                    bool unNormalized, double timestamp)
{
    Q_UNUSED(diff);
    Q_UNUSED(unNormalized);
    Q_UNUSED(timestamp);
    stepValue(true, limit, lowLimit, roundRobin);
}

void StringListTranslator::decValue(float diff, float limit, float highLimit, bool roundRobin,
                                    bool unNormalized, double timestamp)
{
    Q_UNUSED(diff);
    Q_UNUSED(unNormalized);
    Q_UNUSED(timestamp);
    stepValue(false, limit, highLimit, roundRobin);
}

void StringListTranslator::setValueToDefault()
{
    State state;
    if (!readOwnState(state))
        return;
    StringListPayload payload(state);
    if (payload.isValid())
        sendIndexRequest(payload.defaultIndex(), 0, BackToDefault);
}

void StringListTranslator::storeState()
{
    State state;
    if (!readOwnState(state))
        return;
    StringListPayload payload(state);
    if (payload.isValid())
        sendRequest(
            ControllerPayload::makeValueRequest<int32_t>(StoreIndexRequest, payload.index()));
}

void StringListTranslator::restoreState()
{
    State state;
    if (!readOwnState(state))
        return;
    StringListPayload payload(state);
    if (payload.isValid())
        sendIndexRequest(payload.storedIndex(), 0, IndexSet);
}

void StringListTranslator::setEditable(bool editable)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(EditableRequest, editable ? 1 : 0));
}

State StringListTranslator::buildList(const QStringList& list, int index, int defaultIndex) const
{
    return State::makeStringList(index, defaultIndex, list, true);
}

void StringListTranslator::setEntries(const QStringList& list)
{
    const State state = buildList(list, 0, 0);
    if (state.isValid())
        setWholeState(state);
}

void StringListTranslator::setQStringListWithIndex(QStringList newList, int index, int defaultIndex)
{
    const State state = buildList(newList, index, defaultIndex);
    if (state.isValid())
        setWholeState(state);
}

bool StringListTranslator::removeEntry(const QString& text)
{
    QStringList list = entries();
    const int p = list.indexOf(text);
    if (p < 0)
        return false;
    const int i = index();
    list.removeAt(p);
    setQStringListWithIndex(list, p < i ? i - 1 : i, defaultIndex());
    return true;
}

void StringListTranslator::addEntry(const QString& text)
{
    QStringList list = entries();
    list.append(text);
    setQStringListWithIndex(list, index(), defaultIndex());
}

// ---- Notification and JSON
// -----------------------------------------------------------------------

void StringListTranslator::onStateChanged()
{
    emit valueChanged();
    emit toggled();
    emit stringChanged();
    emit flashChanged();
    emit editableChanged();
    Translator::onStateChanged();
}

void StringListTranslator::toJson(QJsonObject& json, State state)
{
    QString text;
    if (isOwnStateType(state)) {
        // The index must select an entry of the current list and of the given state.
        const int32_t limit = std::min(numEntries(), StringListPayload(state).count());
        text = selectedText(state, limit);
    }
    json.insert(QStringLiteral("string"), text);
}

void StringListTranslator::fromJson(QJsonObject json)
{
    const QString text = json.value(QStringLiteral("string")).toString();
    if (text != toString())
        setString(text);
}
