#include "statemap/translators/ChildListTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"

#include <cstring>
#include <limits>
#include <vector>

using ControllerPayload::put;

namespace {

// One entry of a child-list payload: where it starts and ends and the sizes of its two texts.
struct Entry
{
    int32_t start;
    int32_t nameSize;
    int32_t typeSize;
    int32_t end;
};

// The entries that lie wholly inside the payload, at most as many as the count word says. A
// malformed payload reads as the entries before the first one that does not fit.
std::vector<Entry> walk(const State& state)
{
    std::vector<Entry> entries;
    const int64_t size = state.size();
    const int32_t count = state.read<int32_t>(0);
    int64_t pos = 4;
    for (int32_t i = 0; i < count && pos + 8 <= size; ++i) {
        const int32_t nameSize = state.read<int32_t>(int(pos));
        if (nameSize < 0 || pos + 8 + nameSize > size)
            break;
        const int32_t typeSize = state.read<int32_t>(int(pos + 4 + nameSize));
        if (typeSize < 0 || pos + 8 + nameSize + typeSize > size)
            break;
        const int64_t end = pos + 8 + nameSize + typeSize;
        entries.push_back({int32_t(pos), nameSize, typeSize, int32_t(end)});
        pos = end;
    }
    return entries;
}

// A text field of `size` bytes at `offset`, up to its zero byte; an empty (not null) text when
// the field is absent.
QString fieldText(const State& state, int32_t offset, int32_t size)
{
    if (size <= 0)
        return QStringLiteral("");
    const char* text = reinterpret_cast<const char*>(state.data()) + offset;
    const void* zero = std::memchr(text, 0, size_t(size));
    const int length = zero ? int(static_cast<const char*>(zero) - text) : size;
    QString s = QString::fromUtf8(text, length);
    return s.isNull() ? QStringLiteral("") : s;
}

// Bytes of a C text including its zero byte; 0 for null.
int32_t textSize(const char* text)
{
    if (!text)
        return 0;
    const size_t n = std::strlen(text) + 1;
    return n > size_t(std::numeric_limits<int32_t>::max() / 4) ? -1 : int32_t(n);
}

} // namespace

ChildListTranslator::ChildListTranslator(Property* owner) : Translator(owner) {}

ChildListTranslator::~ChildListTranslator() = default;

bool ChildListTranslator::readList(State& out) const
{
    out = getState();
    if (isStateOfType(out, StateType))
        return true;
    qCDebug(lcTranslator, "ChildList: Wrong Type");
    return false;
}

// ---- Requests
// ------------------------------------------------------------------------------------

State ChildListTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type != AddChildRequest && type != RemoveChildRequest)
        return current;
    if (!isStateOfType(current, StateType)) {
        qCDebug(lcTranslator, "ChildList: Wrong Type");
        return current;
    }
    // A list without payload (or too short to hold its count) is the empty list.
    const State list = current.size() >= 4 ? current : State::makeEmptyChildList();
    const std::vector<Entry> entries = walk(list);
    const int32_t used = entries.empty() ? 4 : entries.back().end;

    uint8_t* p = nullptr;
    if (type == AddChildRequest) {
        if (request.size() < 8)
            return current;
        const int32_t n = request.read<int32_t>(0);
        const int32_t t = request.read<int32_t>(4);
        if (n < 0 || t < 0 || 8 + int64_t(n) + t > request.size())
            return current;
        const int64_t size = int64_t(used) + 8 + n + t;
        if (size > std::numeric_limits<int32_t>::max())
            return current;
        State next(StateType, int32_t(size), p);
        std::memcpy(p, list.data(), size_t(used));
        put<int32_t>(p, 0, int32_t(entries.size()) + 1);
        put<int32_t>(p, used, n);
        std::memcpy(p + used + 4, request.data() + 8, size_t(n));
        put<int32_t>(p, used + 4 + n, t);
        std::memcpy(p + used + 8 + n, request.data() + 8 + n, size_t(t));
        return next;
    }

    if (request.size() < 4)
        return current;
    const int32_t k = request.read<int32_t>(0);
    if (k < 0 || size_t(k) >= entries.size())
        return current;
    const Entry& gone = entries[size_t(k)];
    const int32_t size = used - (gone.end - gone.start);
    State next(StateType, size, p);
    std::memcpy(p, list.data(), size_t(gone.start));
    std::memcpy(p + gone.start, list.data() + gone.end, size_t(used - gone.end));
    put<int32_t>(p, 0, int32_t(entries.size()) - 1);
    return next;
}

void ChildListTranslator::addChild(const char* name, const char* typeText)
{
    const int32_t n = textSize(name);
    const int32_t t = textSize(typeText);
    if (n < 0 || t < 0)
        return;
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(AddChildRequest, 8 + n + t, p);
    put<int32_t>(p, 0, n);
    put<int32_t>(p, 4, t);
    if (n)
        std::memcpy(p + 8, name, size_t(n));
    if (t)
        std::memcpy(p + 8 + n, typeText, size_t(t));
    sendRequest(request);
    emit numChildrenChanged();
}

void ChildListTranslator::addChild(const char* name)
{
    addChild(name, nullptr);
}

void ChildListTranslator::removeChild(const char* name)
{
    const State state = getState();
    if (!isStateOfType(state, StateType) || !state.data())
        return;
    const QByteArray wanted(name ? name : "");
    const std::vector<Entry> entries = walk(state);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const char* text = reinterpret_cast<const char*>(state.data()) + e.start + 4;
        const void* zero = e.nameSize > 0 ? std::memchr(text, 0, size_t(e.nameSize)) : nullptr;
        const int length = e.nameSize <= 0 ? 0
                           : zero          ? int(static_cast<const char*>(zero) - text)
                                           : e.nameSize;
        if (length == wanted.size() && std::memcmp(text, wanted.constData(), size_t(length)) == 0) {
            sendRequest(
                ControllerPayload::makeValueRequest<int32_t>(RemoveChildRequest, int32_t(i)));
            emit numChildrenChanged();
            emit childRemoved(QString::fromUtf8(wanted));
            return;
        }
    }
}

void ChildListTranslator::removeChild(QString name)
{
    removeChild(name.toUtf8().constData());
}

// ---- Reading
// -------------------------------------------------------------------------------------

int ChildListTranslator::numChildren() const
{
    State state;
    if (!readList(state))
        return -1;
    if (!state.data())
        return 0;
    return int(walk(state).size());
}

QString ChildListTranslator::entryText(int i, bool typeText) const
{
    State state;
    if (!readList(state))
        return QStringLiteral("");
    if (!state.data() || i < 0)
        return QString();
    const std::vector<Entry> entries = walk(state);
    if (size_t(i) >= entries.size())
        return QString();
    const Entry& e = entries[size_t(i)];
    if (typeText)
        return fieldText(state, e.start + 8 + e.nameSize, e.typeSize);
    return fieldText(state, e.start + 4, e.nameSize);
}

QString ChildListTranslator::childName(int i) const
{
    return entryText(i, false);
}

QString ChildListTranslator::childType(int i) const
{
    return entryText(i, true);
}

QStringList ChildListTranslator::children() const
{
    State state;
    if (!readList(state) || !state.data())
        return QStringList();
    QStringList names;
    for (const Entry& e : walk(state))
        names.append(fieldText(state, e.start + 4, e.nameSize));
    return names;
}

// ---- Notification and JSON
// -----------------------------------------------------------------------

void ChildListTranslator::onStateChanged()
{
    emit numChildrenChanged();
    Translator::onStateChanged();
}

void ChildListTranslator::toJson(QJsonObject& json, State state)
{
    Q_UNUSED(json);
    Q_UNUSED(state);
    qCritical("ChildListTranslator::toJson(...)  should never be called");
}

void ChildListTranslator::fromJson(QJsonObject json)
{
    Q_UNUSED(json);
    qCritical("ChildListTranslator::fromJson(...)  should never be called");
}
