#include "didiro/deckparts/ScratchControl.h"

ScratchControl::ScratchControl(StateNode* parent, StateMap* map, zul::INode* deckControl)
    : RefcountedStateNode(parent, std::string(), map), m_deckControl(deckControl)
{}

ScratchControl::~ScratchControl()
{
    m_modeCount.store(0);
    m_activeRaw.store(nullptr);
    m_secondaryRaw.store(nullptr);
    m_activeMode = nullptr;
    m_secondaryMode = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_modesMutex);
        m_scratchModes.clear();
    }
    m_linkedObject = nullptr;
}

void ScratchControl::setTransportState(int state)
{
    const int count = m_modeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (ScratchControlBase* mode = m_modesRaw[i].load(std::memory_order_relaxed))
            mode->setTransportState(state);
    }
}

void ScratchControl::setSpeedFactor(double factor)
{
    const int count = m_modeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (ScratchControlBase* mode = m_modesRaw[i].load(std::memory_order_relaxed))
            mode->setSpeedFactor(factor);
    }
}

void ScratchControl::setSharedValue(const double& value)
{
    std::lock_guard<std::mutex> lock(m_modesMutex);
    m_sharedValue = value;
    for (const zul::refptr<ScratchControlBase>& mode : m_scratchModes)
        mode->setSharedValue(m_sharedValue);
}

void ScratchControl::setKeyLock(bool keyLock)
{
    m_keyLock.store(keyLock ? 1 : 0, std::memory_order_relaxed);
}

void ScratchControl::processBlock(void* context, int frameCount, double beatPosition)
{
    const int count = m_modeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (ScratchControlBase* mode = m_modesRaw[i].load(std::memory_order_relaxed))
            mode->processBlock(context, frameCount, beatPosition);
    }
}

const double* ScratchControl::scratchMovements(uint32_t& count) const
{
    const int modes = m_modeCount.load(std::memory_order_acquire);
    for (int i = 0; i < modes; ++i) {
        if (ScratchControlBase* mode = m_modesRaw[i].load(std::memory_order_relaxed)) {
            if (const double* movements = mode->blockMovements(count))
                return movements;
        }
    }
    count = 0;
    return nullptr;
}

void ScratchControl::idle()
{
    for (const zul::refptr<ScratchControlBase>& mode : scratchModes())
        mode->idle();
}

void ScratchControl::notifyModes(int value)
{
    std::lock_guard<std::mutex> lock(m_modesMutex);
    for (const zul::refptr<ScratchControlBase>& mode : m_scratchModes)
        mode->notifyMode(value);
}

double ScratchControl::tempo() const
{
    return m_tempo.load(std::memory_order_relaxed);
}

void ScratchControl::setTempo(double tempo)
{
    m_tempo.store(tempo, std::memory_order_relaxed);
}

void ScratchControl::forwardPair(int first, int second)
{
    if (ScratchControlBase* active = m_activeRaw.load(std::memory_order_acquire))
        active->forwardPair(first, second);
}

void ScratchControl::addScratchMode(const zul::refptr<ScratchControlBase>& mode)
{
    if (!mode)
        return;
    std::lock_guard<std::mutex> lock(m_modesMutex);
    m_scratchModes.push_back(mode);
    const int count = m_modeCount.load(std::memory_order_relaxed);
    if (count < kMaxModes) {
        m_modesRaw[count].store(mode.get(), std::memory_order_relaxed);
        m_modeCount.store(count + 1, std::memory_order_release);
    }
}

std::vector<zul::refptr<ScratchControlBase>> ScratchControl::scratchModes() const
{
    std::lock_guard<std::mutex> lock(m_modesMutex);
    return m_scratchModes;
}

void ScratchControl::setActiveMode(const zul::refptr<ScratchControlBase>& mode)
{
    // The raw pointer first, then the reference: the replaced mode is released through the
    // garbage collector, which frees it only after the audio thread's current block.
    m_activeRaw.store(mode.get(), std::memory_order_release);
    m_activeMode = mode;
}

zul::refptr<ScratchControlBase> ScratchControl::activeMode() const
{
    return m_activeMode;
}

void ScratchControl::setSecondaryMode(const zul::refptr<ScratchControlBase>& mode)
{
    m_secondaryRaw.store(mode.get(), std::memory_order_release);
    m_secondaryMode = mode;
}

zul::refptr<ScratchControlBase> ScratchControl::secondaryMode() const
{
    return m_secondaryMode;
}

void ScratchControl::setLinkedObject(const zul::refptr<zul::refcounted>& object)
{
    m_linkedObject = object;
}

void ScratchControl::setContent(const zul::refptr<ScratchReceiver>& content)
{
    if (content == m_content)
        return;
    if (m_content)
        m_content->setScratchInterface(m_content->defaultScratchInterface());
    m_content = content;
    if (m_content)
        m_content->setScratchInterface(this);
}

zul::refptr<ScratchReceiver> ScratchControl::content() const
{
    return m_content;
}
