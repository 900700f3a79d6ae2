#include "didiro/mixer/SyncableDspChain.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zul {

SyncableDspChain::SyncableDspChain() = default;

SyncableDspChain::~SyncableDspChain() = default;

void SyncableDspChain::provideSyncInfo(const refptr<SyncInfo>&)
{
    reportSyncFailure("SyncableDspChain can't be a master.");
}

void SyncableDspChain::resetPhaseTo(double)
{
    reportSyncFailure("SyncableDspChain can't perform a phase reset.");
}

void SyncableDspChain::reportSyncFailure(const char* text)
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    qCCritical(lcBrellixDidiro) << text;
}

} // namespace zul
