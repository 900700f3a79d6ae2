#include "didiro/mixer/SyncableDspChain.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zul {

SyncableDspChain::SyncableDspChain() : m_ownStreamInfo(new yqStreamInfo) {}

SyncableDspChain::~SyncableDspChain() = default;

void SyncableDspChain::provideSyncInfo(const refptr<SyncInfo>&)
{
    reportSyncFailure("SyncableDspChain can't be a master.");
}

void SyncableDspChain::resetPhaseTo(double)
{
    reportSyncFailure("SyncableDspChain can't perform a phase reset.");
}

void SyncableDspChain::setStreamInfo(yqStreamInfo* info)
{
    if (!info) {
        DspChain::setStreamInfo(nullptr);
        return;
    }
    yqStreamInfo& own = *m_ownStreamInfo;
    own.setSampleRate(info->getSampleRate());
    own.setBlockSize(info->getBlockSize());
    own.setInputChannelCount(info->getInputChannelCount());
    own.setOutputChannelCount(info->getOutputChannelCount());
    own.setTempo(info->getTempo());
    m_streamInfoChanged = true;
    DspChain::setStreamInfo(m_ownStreamInfo.get());
}

void SyncableDspChain::reportSyncFailure(const char* text)
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    qCCritical(lcBrellixDidiro) << text;
}

} // namespace zul
