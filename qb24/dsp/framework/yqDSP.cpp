#include "dsp/framework/yqDSP.h"

#include "dsp/framework/yqObserver.h"

#include <algorithm>
#include <cstring>

yqDSP::yqParameter::~yqParameter() = default;

yqDSP::yqDSP(yqDSP_Parent* parent, yqStreamInfo* streamInfo)
    : yqDSP_Parent(nullptr), m_dspParent(parent), m_streamInfo(streamInfo)
{
    if (parent) {
        setParent(parent);
        parent->addChild(this);
    }
}

yqDSP::~yqDSP()
{
    m_attributes.clear();
    m_values.reset();
    m_valueCapacity = 0;
    m_totalParameterCount = 0;
    delete m_observer.exchange(nullptr, std::memory_order_acq_rel);
    // The node part (zul::Node) then leaves the parent and unhooks the children.
}

void yqDSP::initParameters(const yqParameterRecord* table, int publicCount, int totalCount)
{
    m_parameterTable = table;
    const int total = std::max(0, totalCount);
    if (!m_values || total > m_valueCapacity) {
        // A later call with a larger table must not write past the first array: grow it, keeping
        // the values already there.
        std::unique_ptr<std::atomic<float>[]> values(
            new std::atomic<float>[size_t(std::max(total, 1))]);
        for (int i = 0; i < std::max(total, 1); ++i)
            values[size_t(i)].store(i < m_valueCapacity ? m_values[size_t(i)].load() : 0.0f);
        m_values = std::move(values);
        m_valueCapacity = std::max(total, 1);
    }
    m_totalParameterCount = total;
    m_publicParameterCount = std::clamp(publicCount, 0, total);

    for (int i = 0; i < total; ++i) {
        const yqParameterRecord* record = parameterInfo(i);
        if (!record)
            continue;
        m_values[size_t(i)].store(record->defaultValue, std::memory_order_relaxed);
        if (record->name)
            m_attributes[record->name] = std::make_unique<yqParameter>(this, i);
    }
}

std::list<zul::INode::IAttribute*> yqDSP::attributes() const
{
    std::list<zul::INode::IAttribute*> out;
    for (const auto& entry : m_attributes)
        out.push_back(entry.second.get());
    return out;
}

zul::INode::IAttribute* yqDSP::attribute(const std::string& name) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : it->second.get();
}

bool yqDSP::hasAttribute(const std::string& name) const
{
    return m_attributes.find(name) != m_attributes.end();
}

int yqDSP::setData(int, const void*, int)
{
    return 0;
}

void* yqDSP::getData(int, int& size)
{
    size = 0;
    return nullptr;
}

int yqDSP::reservedQuery()
{
    return 0;
}

void yqDSP::setChildParameter(zulPlugin::IDSPInterface* child, int index, float value)
{
    if (!child)
        return;
    if (yqDSP* module = dynamic_cast<yqDSP*>(child))
        setChildParameter(module, index, value);
}

void yqDSP::childParameterHook(zulPlugin::IDSPInterface* child, int)
{
    // The cast is all the base does; no module uses this operation.
    (void)dynamic_cast<yqDSP*>(child);
}

void yqDSP::release()
{
    notifyObserver(yqObserver::ModuleGone, -1, 0.0f);
    delete this;
}

bool yqDSP::setStreamInfo(yqStreamInfo* streamInfo)
{
    if (streamInfo)
        m_streamInfo = streamInfo;
    return true;
}

void yqDSP::streamInfoChanged(int, double) {}

void yqDSP::reset() {}

void yqDSP::reservedHook() {}

void yqDSP::settle() {}

int yqDSP::processMidiEvent(zulPlugin::MidiEvent*)
{
    return 0;
}

int yqDSP::processMidiMessage(zulPlugin::MidiEvent* event, int, int)
{
    return processMidiEvent(event);
}

bool yqDSP::reservedCheck(void*)
{
    return true;
}

void yqDSP::idle()
{
    if (yqObserver* o = observer())
        o->idle();
}

int yqDSP::parameterCount(int which)
{
    return which == 0 ? m_publicParameterCount : m_totalParameterCount;
}

int yqDSP::findParameter(const char* name, int startHint)
{
    if (!name || m_totalParameterCount <= 0)
        return -1;
    const int total = m_totalParameterCount;
    const int start = (startHint < 0 || startHint >= total) ? 0 : startHint;
    for (int n = 0; n < total; ++n) {
        const int i = (start + n) % total;
        const yqParameterRecord* record = parameterInfo(i);
        if (record && record->name && std::strcmp(record->name, name) == 0)
            return i;
    }
    return -1;
}

void yqDSP::setParameter(int index, float value)
{
    if (!isValidIndex(index))
        return;
    m_values[size_t(index)].store(value, std::memory_order_relaxed);
    notifyObserver(yqObserver::ParameterSet, index, value);
}

float yqDSP::getParameter(int index)
{
    if (!isValidIndex(index))
        return 0.0f;
    return m_values[size_t(index)].load(std::memory_order_relaxed);
}

float yqDSP::reservedParameterQuery(int, float& out)
{
    out = 0.0f;
    return 0.0f;
}

void yqDSP::resetParameters()
{
    if (!m_parameterTable)
        return;
    for (int i = 0; i < m_totalParameterCount; ++i)
        m_values[size_t(i)].store(m_parameterTable[i].defaultValue, std::memory_order_relaxed);
}

const yqParameterRecord* yqDSP::parameterInfo(int index)
{
    if (!m_parameterTable || !isValidIndex(index))
        return nullptr;
    return &m_parameterTable[index];
}

void yqDSP::setChildParameter(yqDSP*, int, float) {}

void yqDSP::setObserver(yqObserver* observer)
{
    yqObserver* old = m_observer.exchange(observer, std::memory_order_acq_rel);
    if (old != observer)
        delete old;
}

void yqDSP::storeParameter(int index, float value)
{
    if (isValidIndex(index))
        m_values[size_t(index)].store(value, std::memory_order_relaxed);
}

void yqDSP::notifyObserver(int kind, int index, float value)
{
    if (yqObserver* o = observer())
        o->notify(this, kind, index, value, 0, 0);
}
