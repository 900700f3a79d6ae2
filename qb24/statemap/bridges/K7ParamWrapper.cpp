#include "statemap/bridges/K7ParamWrapper.h"

#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqParameterTypeFloat.h"
#include "dsp/framework/yqParameterTypeInt.h"
#include "dsp/framework/yqParameterTypeString.h"
#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/BiLinearTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/translators/yqParamTranslator.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateMap.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

const char* const kFaultyTranslator =
    "K7ParamWrapper::getValueFromTranslator() called with faulty translator";
const QString kPlaceholder = QStringLiteral("---");

// Tolerance of the relative comparison of parameter and property values.
constexpr float kTolerance = 0.005f;
constexpr float kFineTolerance = 5e-7f;

bool nearlyEqual(float p, float t, float tolerance)
{
    if (std::fabs(p - t) < 1.1920929e-7f)
        return true;
    if (std::fabs(p) < std::fabs(t) && t != 0.0f)
        return std::fabs((p - t) / t) <= tolerance;
    if (std::fabs(p) > std::fabs(t) && p != 0.0f)
        return std::fabs((p - t) / p) <= tolerance;
    return p == t;
}

// Parameter -> property of the semitone kinds: the square law around the centre.
float squareLaw(float p)
{
    if (p > 0.5f) {
        const float d = (p - 0.5f) * 2.0f;
        return 0.5f + d * d * 0.5f;
    }
    if (p < 0.5f) {
        const float d = (0.5f - p) * 2.0f;
        return 0.5f - d * d * 0.5f;
    }
    return 0.5f;
}

// Property -> parameter: the inverse of squareLaw.
float inverseSquareLaw(float e)
{
    if (e > 0.5f)
        return 0.5f + std::sqrt((e - 0.5f) * 2.0f) * 0.5f;
    if (e < 0.5f)
        return 0.5f - std::sqrt((0.5f - e) * 2.0f) * 0.5f;
    return 0.5f;
}

template <class T>
zul::refptr<T> translatorOf(const zul::refptr<Property>& property)
{
    return property ? property->translatorAs<T>() : zul::refptr<T>();
}

QString pathOf(const Property* property)
{
    return property ? QString::fromStdString(property->getPath()) : QString();
}

// The display format of a float type: the precision digit of its own format and its unit (a "%"
// in the unit is kept as text).
QByteArray floatDisplayFormat(const yqParameterTypeFloat& type)
{
    QByteArray format = "%.2f";
    if (const char* own = type.format()) {
        const size_t len = std::strlen(own);
        if (len > 0 && own[len - 1] == 'f') {
            const char before = len >= 2 ? own[len - 2] : '\0';
            const char digit = std::isdigit(static_cast<unsigned char>(before)) ? before : '0';
            format = QByteArray("%.") + digit + 'f';
        }
    }
    QByteArray unit(type.unit() ? type.unit() : "");
    unit.replace("%", "%%");
    return format + ' ' + unit;
}

// Counts the depth of nested property notifications while it exists; the outermost one ends a
// recursion break.
class DepthGuard
{
public:
    DepthGuard(std::atomic<int>& depth, std::atomic<bool>& panic)
        : m_depth(depth), m_panic(panic), m_before(depth.fetch_add(1))
    {}
    ~DepthGuard()
    {
        if (m_depth.fetch_sub(1) <= 1)
            m_panic.store(false);
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    int before() const { return m_before; }

private:
    std::atomic<int>& m_depth;
    std::atomic<bool>& m_panic;
    const int m_before;
};

} // namespace

K7ParamWrapper::K7ParamWrapper(RefcountedStateNode* ownerNode) : m_ownerNode(ownerNode) {}

K7ParamWrapper::~K7ParamWrapper()
{
    m_proxy.setTarget(nullptr);
    m_proxy.setDownstream(nullptr);
    m_dataEntries.clear();
    m_parameters.clear();
}

// ---- Notifications of the module ----------------------------------------------------------------

void K7ParamWrapper::notify(yqDSP* module, int kind, int index, float value, int, int)
{
    try {
        parameterChanged(module, kind, index, value);
    } catch (const std::exception& e) {
        qCWarning(lcTranslator).noquote() << "DSP parameter notification failed:" << e.what();
    } catch (...) {
        qCWarning(lcTranslator) << "DSP parameter notification failed";
    }
}

void K7ParamWrapper::parameterChanged(yqDSP* module, int kind, int index, float)
{
    if (!module || module != this->module())
        return;
    try {
        switch (kind) {
        case ModuleGone:
            // The module is being destroyed: nothing may reach it any more.
            m_module.store(nullptr, std::memory_order_release);
            break;
        case ParameterSet:
        case ParameterChanged: {
            const auto it = m_parameters.find(index);
            if (it != m_parameters.end() && (kind == ParameterChanged || it->second.follow))
                updatePropertyFromParameter(it->second);
            break;
        }
        case DataChanged:
            for (const DataEntry& entry : m_dataEntries) {
                if (entry.dataIndex == index)
                    refreshDataProperty(entry);
            }
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        qCWarning(lcTranslator).noquote() << "DSP parameter notification failed:" << e.what();
    }
}

// ---- Property changes ---------------------------------------------------------------------------

void K7ParamWrapper::propertyChanged(Property* property)
{
    if (!property)
        return;
    if (auto* controller =
            dynamic_cast<ExternalControllerTranslator*>(property->translator().get())) {
        if (controller->lastChangeType() > 4)
            return; // the change set no value
    }
    if (m_panic.load()) {
        qCWarning(lcTranslator).noquote() << "Panic break active for" << pathOf(property);
        // Normally the end of the runaway stack ends the break; a notification that finds no
        // handling in progress ends it too.
        if (m_depth.load() <= 0)
            m_panic.store(false);
        return;
    }

    DepthGuard guard(m_depth, m_panic);
    if (guard.before() > 20)
        qCWarning(lcTranslator).noquote() << "Recursion warning:" << pathOf(property);
    if (guard.before() > 40) {
        qCWarning(lcTranslator) << "Recursion getting out of hand, aborting stack ...";
        m_panic.store(true);
        return;
    }

    try {
        handlePropertyChanged(property);
    } catch (const std::exception& e) {
        qCWarning(lcTranslator).noquote() << e.what() << "for" << pathOf(property);
    }
}

void K7ParamWrapper::handlePropertyChanged(Property* property)
{
    for (const auto& item : m_parameters) {
        const ParameterEntry& entry = item.second;
        if (entry.property.get() == property && entry.writeBack) {
            writeParameterFromProperty(entry);
            return;
        }
    }
    for (const DataEntry& entry : m_dataEntries) {
        if (entry.property.get() != property || !entry.writeBack)
            continue;
        if (!module())
            return;
        QString text;
        if (zul::refptr<StringTranslator> t = translatorOf<StringTranslator>(entry.property))
            text = t->string();
        QString current;
        if (!moduleText(entry.dataIndex, current) || current != text)
            sendData(entry.dataIndex, text);
        return;
    }
}

// ---- Module -------------------------------------------------------------------------------------

void K7ParamWrapper::setModule(yqDSP* module)
{
    m_module.store(module, std::memory_order_release);
    if (m_proxy.target() != module) {
        m_proxy.setDownstream(this);
        m_proxy.setTarget(module);
    }
    m_parameters.clear();
    m_auxiliaryValues.clear();
}

void K7ParamWrapper::setParameterIfChanged(int index, float value)
{
    yqDSP* dsp = module();
    if (!dsp || index < 0 || index >= dsp->parameterCount(1))
        return;
    if (dsp->getParameter(index) != value)
        dsp->setParameter(index, value);
}

void K7ParamWrapper::sendData(int dataIndex, const QString& text)
{
    yqDSP* dsp = module();
    if (!dsp)
        return;
    const QByteArray bytes = text.toUtf8();
    dsp->setData(dataIndex, bytes.constData(), bytes.size());
}

bool K7ParamWrapper::moduleText(int dataIndex, QString& out) const
{
    yqDSP* dsp = module();
    if (!dsp)
        return false;
    int size = 0;
    const char* bytes = static_cast<const char*>(dsp->getData(dataIndex, size));
    if (!bytes)
        return false;
    const size_t length = size > 0 ? strnlen(bytes, size_t(size)) : 0;
    out = QString::fromUtf8(bytes, int(length));
    return true;
}

// ---- Adding properties --------------------------------------------------------------------------

Property* K7ParamWrapper::addParameter(int index, const QString& name, int flags,
                                       float initialValue, bool follow, int kind,
                                       const QStringList& entries)
{
    yqDSP* dsp = module();
    if (!dsp || !m_ownerNode)
        return nullptr;
    const yqParameterRecord* record = dsp->parameterInfo(index);
    if (!record || !record->type)
        return nullptr;
    const yqParameterType* type = record->type;
    const bool given = initialValue > UseDefault;
    const float v = given ? initialValue : record->defaultValue;

    ParameterEntry entry;
    entry.kind = kind;
    entry.parameterIndex = index;
    entry.follow = follow;
    entry.writeBack = (flags & NoWriteBack) == 0;
    entry.entries = entries;

    State initial;
    switch (kind) {
    case TwoStateKind: initial = State::makeTwoState(v > 0.0f, v > 0.0f, "Off", "On", false); break;
    case HoldKind: initial = State::createHoldButton(v > 0.0f, v > 0.0f, "Off", "On", false); break;
    case PercentKind:
        initial = State::makeNormalizedFloat("%.2f %%", 0, nullptr, v, v, 0.0f, 100.0f, 0.0f);
        break;
    case FinePercentKind:
        initial = State::makeNormalizedFloat("%.6f %%", 0, nullptr, v, v, 0.0f, 100.0f, 0.0f);
        break;
    case BipolarPercentKind:
        initial = BilinearTranslator::createInitialState("%.0f %%", v, v, 0.0f);
        break;
    case ChoiceKind: {
        const auto* choices = dynamic_cast<const yqParameterTypeString*>(type);
        if (!choices)
            return nullptr;
        int count = 0;
        const char* const* texts = choices->valueTexts(count);
        QStringList list;
        if (entries.size() == count) {
            for (const QString& e : entries) {
                if (e != kPlaceholder)
                    list << e;
            }
        } else {
            for (int i = 0; i < count; ++i)
                list << QString::fromUtf8(texts[i]);
        }
        const int i = given ? int(initialValue)
                            : listIndexForTypeIndex(entry, type,
                                                    type->normalizedToIndex(record->defaultValue));
        initial = State::makeStringList(i, i, list, true);
        break;
    }
    case IntegerChoiceKind: {
        const auto* integers = dynamic_cast<const yqParameterTypeInt*>(type);
        if (!integers)
            return nullptr;
        const int m = integers->minimumIndex();
        QStringList list;
        for (int n = 0; n <= integers->stepCount(); ++n)
            list << QString::number(m + n);
        const int i =
            given ? int(initialValue) : integers->normalizedToIndex(record->defaultValue) - m;
        initial = State::makeStringList(i, i, list, true);
        break;
    }
    case DecibelKind:
        initial = State::createNormalizedFloatWithCurve("%.1f dB", 8, 0, v, v, 0.0f, 6.0f, 0.0f);
        break;
    case FloatKind: {
        const auto* range = dynamic_cast<const yqParameterTypeFloat*>(type);
        if (!range)
            return nullptr;
        initial = State::makeNormalizedFloat(floatDisplayFormat(*range).constData(), 0, nullptr, v,
                                             v, range->minimum(), range->maximum(), 0.0f);
        break;
    }
    case Semitones24Kind:
        initial = State::makeNormalizedFloat("%.2f Semi", 0, nullptr, v, v, -24.0f, 24.0f, 0.0f);
        break;
    case Semitones6Kind:
        initial = State::makeNormalizedFloat("%.2f Semi", 0, nullptr, v, v, -6.0f, 6.0f, 0.0f);
        break;
    case WholePercentKind:
        initial = State::makeNormalizedFloat("%.0f %%", 0, nullptr, v, v, 0.0f, 100.0f, 0.0f);
        break;
    default:
        // Kinds 11, 13 and -1 are entered by the controls themselves; others do not exist.
        return nullptr;
    }

    entry.property = m_ownerNode->createProperty(name.toStdString(), initial, flags);
    if (!entry.property)
        return nullptr;

    // While a state file is being applied the restored value must stand.
    const zul::refptr<StateMap> map = m_ownerNode->stateMap();
    if (!map || !map->hasDeSerializer())
        updatePropertyFromParameter(entry);
    // A restored value reaches the module.
    writeParameterFromProperty(entry);

    Property* property = entry.property.get();
    m_parameters[index] = entry;
    return property;
}

Property* K7ParamWrapper::addParameter(int index, const QString& name, bool follow,
                                       float initialValue, int kind, const QStringList& entries)
{
    return addParameter(index, name, 5, initialValue, follow, kind, entries);
}

Property* K7ParamWrapper::addParameter(int index, const QString& name, bool follow, int kind,
                                       const QStringList& entries)
{
    return addParameter(index, name, 3, UseDefault, follow, kind, entries);
}

Property* K7ParamWrapper::addParameter(int index, const QString& name, const QStringList& entries)
{
    return addParameter(index, name, 3 | NoWriteBack, UseDefault, true, WholePercentKind, entries);
}

Property* K7ParamWrapper::addPercentParameter(int index, const QString& name,
                                              const QStringList& entries)
{
    return addParameter(index, name, entries);
}

Property* K7ParamWrapper::addDataProperty(int dataIndex, const QString& name, bool plain,
                                          bool writeBack)
{
    if (!m_ownerNode)
        return nullptr;
    DataEntry entry;
    entry.dataIndex = dataIndex;
    entry.writeBack = writeBack;
    entry.property =
        m_ownerNode->createProperty(name.toStdString(), State::createEmptyString(), plain ? 1 : 5);
    if (!entry.property)
        return nullptr;
    m_dataEntries.push_back(entry);
    refreshDataProperty(entry);
    return entry.property.get();
}

void K7ParamWrapper::insertParameterEntry(const ParameterEntry& entry)
{
    m_parameters[entry.parameterIndex] = entry;
}

// ---- Conversions --------------------------------------------------------------------------------

int K7ParamWrapper::typeIndexForListIndex(const ParameterEntry& entry, const yqParameterType* type,
                                          int listIndex) const
{
    int count = 0;
    if (type)
        type->valueTexts(count);
    // The caller's entries only stand for the type's choices when there is one per choice.
    if (entry.entries.isEmpty() || entry.entries.size() != count)
        return listIndex;
    int seen = 0;
    for (int position = 0; position < entry.entries.size(); ++position) {
        if (entry.entries[position] == kPlaceholder)
            continue;
        if (seen++ == listIndex)
            return position;
    }
    return entry.entries.size() - 1;
}

int K7ParamWrapper::listIndexForTypeIndex(const ParameterEntry& entry, const yqParameterType* type,
                                          int typeIndex) const
{
    int count = 0;
    if (type)
        type->valueTexts(count);
    if (entry.entries.isEmpty() || entry.entries.size() != count)
        return typeIndex;
    // The visible entries before the type's position: the entry itself, or the next visible one
    // when the position holds a placeholder.
    int visible = 0;
    int before = 0;
    for (int position = 0; position < entry.entries.size(); ++position) {
        if (entry.entries[position] == kPlaceholder)
            continue;
        if (position < typeIndex)
            ++before;
        ++visible;
    }
    return visible == 0 ? 0 : std::min(before, visible - 1);
}

void K7ParamWrapper::updatePropertyFromParameter(const ParameterEntry& entry)
{
    yqDSP* dsp = module();
    if (!dsp || !entry.property)
        return;
    const yqParameterRecord* record = dsp->parameterInfo(entry.parameterIndex);
    if (!record)
        return;
    const yqParameterType* type = record->type;
    const float p = dsp->getParameter(entry.parameterIndex);

    switch (entry.kind) {
    case TwoStateKind:
    case HoldKind:
        if (auto t = translatorOf<TwoStateTranslator>(entry.property)) {
            const bool on = p > 0.5f;
            if (t->state() != on)
                t->setState(on);
        }
        break;
    case PercentKind:
    case FinePercentKind:
    case BipolarPercentKind:
    case DecibelKind:
    case FloatKind:
    case WholePercentKind:
    case UnnormalizedKind:
        if (auto t = translatorOf<NormalizedFloatTranslator>(entry.property)) {
            const float current = entry.kind == UnnormalizedKind ? t->unnormalized() : t->value();
            const float tolerance = entry.kind == FinePercentKind ? kFineTolerance : kTolerance;
            if (!nearlyEqual(p, current, tolerance))
                t->setValue(p, 0u, 0u);
        }
        break;
    case Semitones24Kind:
    case Semitones6Kind:
        if (auto t = translatorOf<NormalizedFloatTranslator>(entry.property)) {
            const float u = squareLaw(p);
            if (std::fabs(u - t->value()) > kTolerance)
                t->setValue(u, 0u, 0u);
        }
        break;
    case ChoiceKind:
        if (auto t = translatorOf<StringListTranslator>(entry.property)) {
            if (!type)
                break;
            const int i = listIndexForTypeIndex(entry, type, type->normalizedToIndex(p));
            if (t->index() != i)
                t->setIndex(i);
        }
        break;
    case IntegerChoiceKind:
        if (auto t = translatorOf<StringListTranslator>(entry.property)) {
            if (!type)
                break;
            const int i = type->normalizedToIndex(p) - type->minimumIndex();
            if (t->index() != i)
                t->setIndex(i);
        }
        break;
    case TranslatorKind: setTranslatorFromValue(entry, p, type); break;
    case ParamTextKind: {
        char text[yqParameterType::kTextSize] = {0};
        int32_t steps = 0;
        if (type) {
            const int n = type->formatValue(text, int(sizeof text), p);
            type->formatUnit(text + n, int(sizeof text) - n, p);
            steps = type->stepCount();
        }
        entry.property->setState(
            yqParamTranslator::createState(p, record->defaultValue, steps, QByteArray(text)));
        break;
    }
    default: break;
    }
}

void K7ParamWrapper::setTranslatorFromValue(const ParameterEntry& entry, float p,
                                            const yqParameterType* type)
{
    const State state = entry.property->getState();
    switch (state.type()) {
    case 0:
    case BilinearTranslator::kType:
        if (auto t = translatorOf<NormalizedFloatTranslator>(entry.property)) {
            if (std::fabs(p - t->value()) > kTolerance)
                t->setValue(p, 0u, 0u);
        }
        return;
    case 1:
    case 2:
    case 3:
        if (auto t = translatorOf<TwoStateTranslator>(entry.property)) {
            if (t->state() != (p > 0.5f))
                t->setState(p > 0.5f);
        }
        return;
    case StringListTranslator::StateType:
        if (auto t = translatorOf<StringListTranslator>(entry.property)) {
            if (!type)
                return;
            const int i = type->normalizedToIndex(p) - type->minimumIndex();
            if (t->index() != i)
                t->setIndex(i);
        }
        return;
    default: throw std::runtime_error(kFaultyTranslator);
    }
}

float K7ParamWrapper::getValueFromTranslator(const ParameterEntry& entry,
                                             const yqParameterType*) const
{
    const State state = entry.property->getState();
    switch (state.type()) {
    case 0:
    case BilinearTranslator::kType:
        if (auto t = translatorOf<NormalizedFloatTranslator>(entry.property))
            return t->value();
        break;
    case 1:
    case 2:
    case 3:
        if (auto t = translatorOf<TwoStateTranslator>(entry.property))
            return t->state() ? 1.0f : 0.0f;
        break;
    case StringListTranslator::StateType:
        if (auto t = translatorOf<StringListTranslator>(entry.property))
            return t->value();
        break;
    default: break;
    }
    throw std::runtime_error(kFaultyTranslator);
}

void K7ParamWrapper::writeParameterFromProperty(const ParameterEntry& entry)
{
    yqDSP* dsp = module();
    if (!dsp || !entry.property)
        return;
    const yqParameterRecord* record = dsp->parameterInfo(entry.parameterIndex);
    const yqParameterType* type = record ? record->type : nullptr;

    float v = 0.0f;
    switch (entry.kind) {
    case TwoStateKind:
    case HoldKind: {
        auto t = translatorOf<TwoStateTranslator>(entry.property);
        if (!t)
            return;
        v = t->state() ? 1.0f : 0.0f;
        break;
    }
    case PercentKind:
    case FinePercentKind:
    case BipolarPercentKind:
    case DecibelKind:
    case FloatKind:
    case WholePercentKind:
    case UnnormalizedKind:
    case Semitones24Kind:
    case Semitones6Kind: {
        auto t = translatorOf<NormalizedFloatTranslator>(entry.property);
        if (!t)
            return;
        if (entry.kind == UnnormalizedKind)
            v = t->unnormalized();
        else if (entry.kind == Semitones24Kind || entry.kind == Semitones6Kind)
            v = inverseSquareLaw(t->value());
        else
            v = t->value();
        break;
    }
    case ChoiceKind: {
        auto t = translatorOf<StringListTranslator>(entry.property);
        if (!t || !type)
            return;
        v = type->indexToNormalized(typeIndexForListIndex(entry, type, t->index()));
        break;
    }
    case IntegerChoiceKind: {
        auto t = translatorOf<StringListTranslator>(entry.property);
        if (!t || !type)
            return;
        v = type->indexToNormalized(t->index() + type->minimumIndex());
        break;
    }
    case TranslatorKind: v = getValueFromTranslator(entry, type); break;
    case ParamTextKind: {
        auto t = translatorOf<yqParamTranslator>(entry.property);
        if (!t)
            return;
        v = t->value();
        break;
    }
    default: return;
    }
    setParameterIfChanged(entry.parameterIndex, v);
}

void K7ParamWrapper::refreshDataProperty(const DataEntry& entry)
{
    QString text;
    if (!moduleText(entry.dataIndex, text))
        return;
    if (auto t = translatorOf<StringTranslator>(entry.property))
        t->setString(text);
}
