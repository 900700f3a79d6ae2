#include "statemap/translators/TwoStateTranslator.h"

#include "statemap/translators/ControllerPayload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonValue>

#include <cstring>

using ControllerPayload::put;
using namespace ControllerPayload;

namespace {

// Change types written into the common header.
uint8_t byteAt(const State& state, int offset)
{
    return state.read<uint8_t>(offset);
}

} // namespace

TwoStateTranslator::TwoStateTranslator(Property* owner) : Translator(owner) {}

TwoStateTranslator::~TwoStateTranslator() = default;

bool TwoStateTranslator::hasTwoStatePayload(const State& state)
{
    const int32_t type = state.type();
    return (type == 1 || type == 2 || type == 3) && state.size() >= PayloadSize && state.data();
}

// ---- Requests
// ------------------------------------------------------------------------------------

State TwoStateTranslator::applyRequest(const State& current, const State& request)
{
    const int32_t type = request.type();
    if (type < SetValueRequest || type > TextRequest || !hasTwoStatePayload(current))
        return current;

    // Each request must carry its whole payload; a short one is ignored rather than read past.
    static const int32_t requestSizes[] = {6, 1, 1, 0, 1, LearnedExpressionWidth, 1 + TextWidth};
    if (request.size() < requestSizes[type - SetValueRequest])
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    switch (type) {
    case SetValueRequest: {
        const uint32_t changeType = request.read<uint32_t>(0);
        const uint8_t takeOverType = request.read<uint8_t>(4);
        const uint8_t on = request.read<uint8_t>(5) ? 1 : 0;
        if (!p[ValueOffset] && on)
            put<int32_t>(p, StateTrueCountOffset, current.read<int32_t>(StateTrueCountOffset) + 1);
        p[ValueOffset] = on;
        put<int32_t>(p, State::ChangeTypeOffset, int32_t(changeType));
        put<int32_t>(p, State::TakeOverTypeOffset, takeOverType);
        break;
    }
    case ShowSoftRequest:
        put<int32_t>(p, State::ChangeTypeOffset, ShowSoftChange);
        p[State::ShowSoftOffset] = request.read<uint8_t>(0);
        break;
    case FlashingRequest:
        put<int32_t>(p, State::ChangeTypeOffset, FlashingChange);
        p[State::FlashingOffset] = request.read<uint8_t>(0);
        break;
    case ResetNonValueRequest:
        put<int32_t>(p, State::ChangeTypeOffset, ValueSet);
        put<int32_t>(p, State::TakeOverTypeOffset, 0);
        p[State::TakeOverFlagOffset] = 1;
        p[State::ShowSoftOffset] = 0;
        break;
    case EditableRequest:
        put<int32_t>(p, State::ChangeTypeOffset, EditableOrTexts);
        p[State::EditableOffset] = request.read<uint8_t>(0);
        break;
    case LearnedExpressionRequest:
        put<int32_t>(p, State::ChangeTypeOffset, LearnedExpressionChange);
        std::memcpy(p + LearnedExpressionOffset, request.data(), LearnedExpressionWidth);
        break;
    case TextRequest: {
        uint8_t* field = p + (request.read<uint8_t>(0) ? OnTextOffset : OffTextOffset);
        std::memset(field, 0, TextWidth);
        // At most 31 bytes, so the field always keeps its terminating zero.
        const char* text = reinterpret_cast<const char*>(request.data() + 1);
        std::memcpy(field, text, strnlen(text, TextWidth - 1));
        put<int32_t>(p, State::ChangeTypeOffset, EditableOrTexts);
        break;
    }
    default: break;
    }
    return next;
}

bool TwoStateTranslator::isCombinable(const State& earlier, const State& later) const
{
    return earlier.type() == SetValueRequest && later.type() == SetValueRequest;
}

void TwoStateTranslator::sendValueRequest(uint changeType, uint takeOverType, bool on)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(SetValueRequest, 6, p);
    put<uint32_t>(p, 0, changeType);
    p[4] = static_cast<uint8_t>(takeOverType);
    p[5] = on ? 1 : 0;
    sendRequest(request);
}

void TwoStateTranslator::setValue(float value, uint takeOverType, uint changeType)
{
    // NaN compares unequal to 0 and so counts as on.
    sendValueRequest(changeType, takeOverType, value != 0.0f);
}

void TwoStateTranslator::setState(bool state)
{
    sendValueRequest(ValueSet, 0, state);
}

void TwoStateTranslator::setIndex(int index)
{
    setState(index != 0);
}

void TwoStateTranslator::incValue(float, float, float, bool, bool, double)
{
    const State s = getState();
    const bool on = byteAt(s, ValueOffset) != 0;
    sendValueRequest(Increment, 0, byteAt(s, TogglesOffset) ? !on : true);
}

void TwoStateTranslator::decValue(float, float, float, bool, bool, double)
{
    const State s = getState();
    const bool on = byteAt(s, ValueOffset) != 0;
    sendValueRequest(Decrement, 0, byteAt(s, TogglesOffset) ? !on : false);
}

void TwoStateTranslator::setValueToDefault()
{
    sendValueRequest(BackToDefault, 0, byteAt(getState(), DefaultValueOffset) != 0);
}

void TwoStateTranslator::storeState()
{
    const State s = getState();
    if (!hasTwoStatePayload(s))
        return;
    uint8_t* p = nullptr;
    State copy = State::deepCopy(s, &p);
    p[StoredValueOffset] = p[ValueOffset];
    setWholeState(copy);
}

void TwoStateTranslator::restoreState()
{
    const State s = getState();
    if (!hasTwoStatePayload(s))
        return;
    uint8_t* p = nullptr;
    State copy = State::deepCopy(s, &p);
    // The stored byte is read as a flag, so whatever a builder left there restores to on or off.
    p[ValueOffset] = p[StoredValueOffset] ? 1 : 0;
    setWholeState(copy);
}

void TwoStateTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

void TwoStateTranslator::setEditable(bool editable)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(EditableRequest, editable ? 1 : 0));
}

void TwoStateTranslator::setShowSoft(bool showSoft)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(ShowSoftRequest, showSoft ? 1 : 0));
}

void TwoStateTranslator::resetNonValueRelated()
{
    sendRequest(State(ResetNonValueRequest));
}

void TwoStateTranslator::setLearnedExpression(const QString& expression)
{
    const QByteArray utf8 = ControllerPayload::cutUtf8(expression.toUtf8(), LearnedExpressionWidth);
    uint8_t* p = nullptr;
    State request =
        ControllerPayload::makeRequest(LearnedExpressionRequest, LearnedExpressionWidth, p);
    std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    sendRequest(request);
}

void TwoStateTranslator::setStringForState(QString string, bool state)
{
    const QByteArray utf8 = ControllerPayload::cutUtf8(string.toUtf8(), TextWidth - 1);
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(TextRequest, 1 + TextWidth, p);
    p[0] = state ? 1 : 0;
    std::memcpy(p + 1, utf8.constData(), size_t(utf8.size()));
    sendRequest(request);
}

// ---- Reads
// ----------------------------------------------------------------------------------------

State TwoStateTranslator::ownState() const
{
    State s = getState();
    return hasTwoStatePayload(s) ? s : State();
}

float TwoStateTranslator::value() const
{
    return byteAt(ownState(), ValueOffset) ? 1.0f : 0.0f;
}

float TwoStateTranslator::defaultValue() const
{
    return byteAt(ownState(), DefaultValueOffset) ? 1.0f : 0.0f;
}

float TwoStateTranslator::unnormalized() const
{
    return value();
}

bool TwoStateTranslator::state() const
{
    return byteAt(ownState(), ValueOffset) != 0;
}

int TwoStateTranslator::index() const
{
    return state() ? 1 : 0;
}

int TwoStateTranslator::stateTrueCount() const
{
    return ownState().read<int32_t>(StateTrueCountOffset);
}

int TwoStateTranslator::lastChangeType() const
{
    return ownState().read<int32_t>(State::ChangeTypeOffset);
}

bool TwoStateTranslator::flashing() const
{
    return byteAt(ownState(), State::FlashingOffset) != 0;
}

bool TwoStateTranslator::editable() const
{
    return byteAt(ownState(), State::EditableOffset) != 0;
}

const char* TwoStateTranslator::valueType() const
{
    return "TwoStateValue";
}

QString TwoStateTranslator::getValueType() const
{
    return QString::fromLatin1(valueType());
}

QString TwoStateTranslator::string() const
{
    const State s = ownState();
    return ControllerPayload::readText(s, byteAt(s, ValueOffset) ? OnTextOffset : OffTextOffset,
                                       TextWidth);
}

QString TwoStateTranslator::toString() const
{
    return string();
}

QString TwoStateTranslator::translatedString() const
{
    return QCoreApplication::translate("PropertyValue", string().toUtf8().constData());
}

QString TwoStateTranslator::stringForState(bool state) const
{
    return ControllerPayload::readText(ownState(), state ? OnTextOffset : OffTextOffset, TextWidth);
}

QStringList TwoStateTranslator::entries() const
{
    const State s = ownState();
    return {ControllerPayload::readText(s, OffTextOffset, TextWidth),
            ControllerPayload::readText(s, OnTextOffset, TextWidth)};
}

QStringList TwoStateTranslator::translatedEntries() const
{
    QStringList result;
    for (const QString& entry : entries()) {
        const QByteArray disambiguation = entry.toUtf8();
        result << QCoreApplication::translate("TwoStateTranslator", "PropertyValue",
                                              disambiguation.constData());
    }
    return result;
}

QString TwoStateTranslator::learnedExpression() const
{
    return ControllerPayload::readText(ownState(), LearnedExpressionOffset, LearnedExpressionWidth);
}

// ---- Notification and JSON
// ------------------------------------------------------------------------

void TwoStateTranslator::onStateChanged()
{
    emit valueChanged();
    emit toggled();
    emit flashChanged();
    emit editableChanged();
    Translator::onStateChanged();
}

void TwoStateTranslator::toJson(QJsonObject& json, State state)
{
    json[QStringLiteral("state")] = state.read<uint8_t>(ValueOffset) != 0;
}

void TwoStateTranslator::fromJson(QJsonObject json)
{
    const bool on = json.value(QStringLiteral("state")).toBool(false);
    if (on != state())
        setState(on);
}
