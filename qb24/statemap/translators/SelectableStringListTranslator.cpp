#include "statemap/translators/SelectableStringListTranslator.h"

#include "statemap/translators/ControllerPayload.h"
#include "statemap/translators/StringListPayload.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QSet>

#include <cmath>
#include <cstring>
#include <limits>

using ControllerPayload::put;

namespace {

// Where the selection bits of a type 5 payload are, checked against its size; false when the
// payload has no room for them.
bool locateBits(const StringListPayload& payload, int32_t& offset, int32_t& bytes)
{
    if (!payload.isValid())
        return false;
    bytes = SelectableStringListTranslator::bitBytes(payload.count());
    offset = payload.read32(SelectableStringListTranslator::BitsOffsetOffset);
    return offset >= StringListPayload::FixedSize &&
           int64_t(offset) + bytes <= payload.tableOffset();
}

} // namespace

SelectableStringListTranslator::SelectableStringListTranslator(Property* owner)
    : StringListTranslator(owner)
{}

SelectableStringListTranslator::~SelectableStringListTranslator() = default;

bool SelectableStringListTranslator::isOwnStateType(const State& state) const
{
    return state.type() == StateType;
}

State SelectableStringListTranslator::makeState(const QStringList& entries, int index,
                                                int defaultIndex, const QList<int>& selection,
                                                bool selectionCanBeEmpty, bool wrap)
{
    QByteArray texts;
    for (const QString& entry : entries) {
        texts += entry.toUtf8();
        texts += '\0';
    }
    const int32_t n = entries.size();
    const int32_t bytes = bitBytes(n);
    uint8_t* p = nullptr;
    State state = State::makeStringListFromBytes(index, defaultIndex, texts, 8 + bytes, wrap, &p);
    if (!p)
        return State();
    state.setType(StateType);
    p[SelectionCanBeEmptyOffset] = selectionCanBeEmpty ? 1 : 0;
    put<int32_t>(p, BitsOffsetOffset, BitsOffset);
    for (int i : selection) {
        if (i >= 0 && i < n)
            p[BitsOffset + i / 8] |= uint8_t(1u << (i % 8));
    }
    return state;
}

// ---- Requests
// ------------------------------------------------------------------------------------

State SelectableStringListTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type != SelectionRequest && type != SelectionCanBeEmptyRequest)
        return StringListTranslator::applyRequest(current, request);
    if (!isOwnStateType(current))
        return current;
    StringListPayload payload(current);
    int32_t offset = 0;
    int32_t bytes = 0;
    if (!locateBits(payload, offset, bytes))
        return current;

    uint8_t* p = nullptr;
    if (type == SelectionRequest) {
        // A request built for a list of another length: take what it has for the current entries
        // and leave the other entries unmarked.
        State next = State::deepCopy(current, &p);
        std::memset(p + offset, 0, size_t(bytes));
        const int32_t copied = std::min(bytes, std::max(request.size(), 0));
        if (copied > 0 && request.data())
            std::memcpy(p + offset, request.data(), size_t(copied));
        return next;
    }
    if (request.size() < 1)
        return current;
    State next = State::deepCopy(current, &p);
    p[SelectionCanBeEmptyOffset] = request.read<uint8_t>(0);
    return next;
}

// ---- Selection
// -----------------------------------------------------------------------------------

QList<int> SelectableStringListTranslator::selectionOf(const State& state)
{
    QList<int> list;
    if (state.type() != StateType)
        return list;
    StringListPayload payload(state);
    int32_t offset = 0;
    int32_t bytes = 0;
    if (!locateBits(payload, offset, bytes))
        return list;
    for (int32_t i = 0; i < 8 * bytes; ++i) {
        if (state.read<uint8_t>(offset + i / 8) & (1u << (i % 8)))
            list.append(i);
    }
    return list;
}

QList<int> SelectableStringListTranslator::selection() const
{
    return selectionOf(getState());
}

QStringList SelectableStringListTranslator::selectedEntries() const
{
    const State state = getState();
    StringListPayload payload(state);
    QStringList texts;
    for (int i : selectionOf(state))
        texts.append(payload.entryText(i));
    return texts;
}

void SelectableStringListTranslator::setSelection(const QList<int>& selection)
{
    const State state = getState();
    if (!isOwnStateType(state))
        return;
    StringListPayload payload(state);
    int32_t offset = 0;
    int32_t bytes = 0;
    if (!locateBits(payload, offset, bytes))
        return;
    if (selection.isEmpty() && !state.read<uint8_t>(SelectionCanBeEmptyOffset))
        return;
    const int32_t n = payload.count();
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SelectionRequest, bytes, p);
    for (int i : selection) {
        if (i >= 0 && i < n)
            p[i / 8] |= uint8_t(1u << (i % 8));
    }
    sendRequest(request);
}

bool SelectableStringListTranslator::selectionCanBeEmpty() const
{
    const State state = getState();
    if (!isOwnStateType(state) || !StringListPayload(state).isValid())
        return false;
    return state.read<uint8_t>(SelectionCanBeEmptyOffset) != 0;
}

void SelectableStringListTranslator::setSelectionCanBeEmpty(bool canBeEmpty)
{
    const State state = getState();
    if (!isOwnStateType(state) || !StringListPayload(state).isValid())
        return;
    if ((state.read<uint8_t>(SelectionCanBeEmptyOffset) != 0) == canBeEmpty)
        return;
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(SelectionCanBeEmptyRequest,
                                                             canBeEmpty ? 1 : 0));
}

State SelectableStringListTranslator::buildList(const QStringList& list, int index,
                                                int defaultIndex) const
{
    const State current = getState();
    bool canBeEmpty = false;
    QSet<QString> marked;
    if (isOwnStateType(current) && StringListPayload(current).isValid()) {
        canBeEmpty = current.read<uint8_t>(SelectionCanBeEmptyOffset) != 0;
        StringListPayload payload(current);
        for (int i : selectionOf(current))
            marked.insert(payload.entryText(i));
    }
    QList<int> selection;
    for (int i = 0; i < list.size(); ++i) {
        if (marked.contains(list.at(i)))
            selection.append(i);
    }
    return makeState(list, index, defaultIndex, selection, canBeEmpty, true);
}

// ---- Notification and JSON
// -----------------------------------------------------------------------

void SelectableStringListTranslator::onStateChanged()
{
    emit selectionChanged();
    StringListTranslator::onStateChanged();
}

void SelectableStringListTranslator::toJson(QJsonObject& json, State state)
{
    StringListTranslator::toJson(json, state);
    QJsonArray array;
    for (int i : selectionOf(state))
        array.append(i);
    json.insert(QStringLiteral("selection"), array);
}

void SelectableStringListTranslator::fromJson(QJsonObject json)
{
    const QJsonArray array = json.value(QStringLiteral("selection")).toArray();
    QList<int> selection;
    selection.reserve(array.size());
    for (const QJsonValue& v : array) {
        // Numbers beyond the int range can name no entry; -1 keeps them in the list (so that the
        // list is not empty) while setSelection ignores them.
        const double d = std::trunc(v.toDouble());
        const bool inRange = d >= double(std::numeric_limits<int>::min()) &&
                             d <= double(std::numeric_limits<int>::max());
        selection.append(inRange ? int(d) : -1);
    }
    setSelection(selection);
    StringListTranslator::fromJson(json);
}
