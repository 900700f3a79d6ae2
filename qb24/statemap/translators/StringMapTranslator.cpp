#include "statemap/translators/StringMapTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"
#include "statemap/translators/StringListPayload.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>

#include <cstring>

using ControllerPayload::put;

namespace {

int32_t maximumPairsOf(const StringListPayload& payload)
{
    if (!payload.isValid() || payload.tableOffset() < StringMapTranslator::MaximumPairsOffset + 4)
        return -1;
    return payload.read32(StringMapTranslator::MaximumPairsOffset);
}

} // namespace

StringMapTranslator::StringMapTranslator(Property* owner) : StringListTranslator(owner) {}

StringMapTranslator::~StringMapTranslator() = default;

bool StringMapTranslator::isOwnStateType(const State& state) const
{
    return state.type() == StateType;
}

int32_t StringMapTranslator::entryCount(const State& state) const
{
    return StringListPayload(state).count() / 2;
}

State StringMapTranslator::makeState(const QStringList& keysAndValues, int index,
                                     int32_t maximumPairs, int defaultIndex)
{
    QByteArray texts;
    for (const QString& entry : keysAndValues) {
        texts += entry.toUtf8();
        texts += '\0';
    }
    if (keysAndValues.size() % 2)
        texts += '\0';
    uint8_t* p = nullptr;
    State state = State::makeStringListFromBytes(index, defaultIndex, texts, 8, true, &p);
    if (!p)
        return State();
    state.setType(StateType);
    put<int32_t>(p, MaximumPairsOffset, maximumPairs);
    return state;
}

State StringMapTranslator::buildList(const QStringList& list, int index, int defaultIndex) const
{
    const State current = getState();
    const int32_t maximum =
        isOwnStateType(current) ? maximumPairsOf(StringListPayload(current)) : -1;
    return makeState(list, index, maximum, defaultIndex);
}

// ---- Requests
// ------------------------------------------------------------------------------------

State StringMapTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type < AddPairRequest || type > RemovePairRequest)
        return StringListTranslator::applyRequest(current, request);
    if (!isOwnStateType(current))
        return current;
    StringListPayload payload(current);
    if (!payload.isValid())
        return current;

    std::vector<QByteArray> entries = payload.entryList();
    const int64_t pairs = int64_t(entries.size()) / 2;
    if (type == AddPairRequest) {
        entries.emplace_back();
        entries.emplace_back();
        State next = StringListPayload::build(current, payload.tableOffset(), entries);
        return next.isValid() ? next : current;
    }

    if (request.size() < 4)
        return current;
    const int32_t k = request.read<int32_t>(0);
    if (k < 0 || k >= pairs)
        return current;

    State next;
    if (type == RemovePairRequest) {
        entries.erase(entries.begin() + 2 * k, entries.begin() + 2 * k + 2);
        uint8_t* p = nullptr;
        next = StringListPayload::build(current, payload.tableOffset(), entries, &p);
        if (!p)
            return current;
        // The selection goes back to the first pair.
        put<int32_t>(p, StringListPayload::IndexOffset, 0);
        return next;
    }

    const QByteArray text(reinterpret_cast<const char*>(request.data()) + 4, request.size() - 4);
    entries[size_t(2 * k + (type == SetValueTextRequest ? 1 : 0))] = text;
    next = StringListPayload::build(current, payload.tableOffset(), entries);
    return next.isValid() ? next : current;
}

// ---- Pairs
// ---------------------------------------------------------------------------------------

bool StringMapTranslator::readMap(State& out) const
{
    out = getState();
    return isOwnStateType(out) && StringListPayload(out).isValid();
}

QString StringMapTranslator::pairText(uint pair, int which) const
{
    State state;
    if (!readMap(state))
        return QString();
    StringListPayload payload(state);
    if (pair >= uint(payload.count() / 2))
        return QString();
    return payload.entryText(int32_t(2 * pair + uint(which)));
}

QString StringMapTranslator::key(uint index) const
{
    return pairText(index, 0);
}

QString StringMapTranslator::valueString(uint index) const
{
    return pairText(index, 1);
}

QString StringMapTranslator::toString() const
{
    State state;
    if (!readMap(state))
        return QString();
    StringListPayload payload(state);
    if (payload.count() == 0)
        return QString();
    return key(uint(payload.index()));
}

int32_t StringMapTranslator::indexOfText(const State& state, const QString& text) const
{
    StringListPayload payload(state);
    const int32_t pairs = payload.count() / 2;
    for (int32_t k = 0; k < pairs; ++k) {
        if (payload.entryText(2 * k) == text)
            return k;
    }
    return -1;
}

void StringMapTranslator::addEntry()
{
    State state;
    if (!readMap(state))
        return;
    StringListPayload payload(state);
    const int32_t maximum = maximumPairsOf(payload);
    // A negative maximum means no limit; a map already at (or beyond) its maximum takes no more.
    if (maximum >= 0 && payload.count() / 2 >= maximum)
        return;
    State request(AddPairRequest);
    sendRequest(request);
}

void StringMapTranslator::sendTextRequest(int32_t type, uint idx, const QString& text)
{
    State state;
    if (!readMap(state))
        return;
    if (idx >= uint(StringListPayload(state).count() / 2))
        return;
    const QByteArray utf8 = text.toUtf8();
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(type, 4 + utf8.size(), p);
    put<int32_t>(p, 0, int32_t(idx));
    if (!utf8.isEmpty())
        std::memcpy(p + 4, utf8.constData(), size_t(utf8.size()));
    sendRequest(request);
}

void StringMapTranslator::setKey(uint idx, QString label)
{
    sendTextRequest(SetKeyRequest, idx, label);
}

void StringMapTranslator::setValueString(uint idx, QString stringState)
{
    sendTextRequest(SetValueTextRequest, idx, stringState);
}

void StringMapTranslator::removeEntry(uint idx)
{
    State state;
    if (!readMap(state))
        return;
    if (idx >= uint(StringListPayload(state).count() / 2))
        return;
    sendRequest(ControllerPayload::makeValueRequest<int32_t>(RemovePairRequest, int32_t(idx)));
}

// ---- JSON
// ----------------------------------------------------------------------------------------

void StringMapTranslator::toJson(QJsonObject& json, State state)
{
    Q_UNUSED(state);
    const State current = getState();
    QJsonArray data;
    QString selected;
    if (isOwnStateType(current)) {
        StringListPayload payload(current);
        const int32_t pairs = payload.count() / 2;
        for (int32_t k = 0; k < pairs; ++k) {
            QJsonObject pair;
            pair.insert(QStringLiteral("key"), payload.entryText(2 * k));
            pair.insert(QStringLiteral("value"), payload.entryText(2 * k + 1));
            data.append(pair);
        }
        const int32_t i = payload.index();
        if (payload.isValid() && i >= 0 && i < pairs)
            selected = payload.entryText(2 * i);
    }
    json.insert(QStringLiteral("data"), data);
    json.insert(QStringLiteral("selected"), selected);
}

void StringMapTranslator::fromJson(QJsonObject json)
{
    const State current = getState();
    int32_t maximum = -1;
    if (isOwnStateType(current))
        maximum = maximumPairsOf(StringListPayload(current));
    else
        qCDebug(lcTranslator, "StringMap: Wrong Type");

    // Start again from an empty map, quietly: the pairs below arrive as ordinary requests.
    replaceState(makeState(QStringList(), 0, maximum));

    const QString selected = json.value(QStringLiteral("selected")).toString();
    const QJsonArray data = json.value(QStringLiteral("data")).toArray();
    if (data.size() > MaxJsonPairs)
        qCWarning(lcTranslator, "StringMap: %d pairs given, only the first %d are kept",
                  int(data.size()), MaxJsonPairs);
    const int count = std::min(int(data.size()), MaxJsonPairs);
    int s = -1;
    for (int k = 0; k < count; ++k) {
        const QJsonObject pair = data.at(k).toObject();
        const QString key = pair.value(QStringLiteral("key")).toString();
        addEntry();
        setKey(uint(k), key);
        setValueString(uint(k), pair.value(QStringLiteral("value")).toString());
        if (key == selected)
            s = k;
    }
    if (s >= 0)
        setIndex(s);
}
