#include "didiro/mixer/SyncInfoyqStreamInfoConnector.h"

#include "didiro/mixer/Dsp.h"
#include "didiro/SyncInfo.h"
#include "didiro/yqStreamInfo.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cmath>

namespace zul {

SyncInfoyqStreamInfoConnector::SyncInfoyqStreamInfoConnector() : m_syncInfo(new SyncInfo()) {}

SyncInfoyqStreamInfoConnector::~SyncInfoyqStreamInfoConnector() = default;

void SyncInfoyqStreamInfoConnector::advance(int numSamples, yqStreamInfo* info)
{
    if (!info || m_syncInfo->tempo < 0.0)
        return;
    const double rate = double(info->getSampleRate());
    const double beats = rate > 0.0 ? m_syncInfo->tempo / (rate * 60.0) * double(numSamples) : 0.0;
    if (!std::isfinite(beats)) {
        qCCritical(lcBrellixDidiro) << "Beats invalid:";
        qCCritical(lcBrellixDidiro) << "* Beats" << beats;
        qCCritical(lcBrellixDidiro) << "* numSamples" << numSamples;
        qCCritical(lcBrellixDidiro) << "* tempo" << m_syncInfo->tempo;
        qCCritical(lcBrellixDidiro) << "* sampleRate" << rate;
    }
    m_syncInfo->setCurrentBeat(m_syncInfo->currentBeat() + beats);
    info->setPosition(m_syncInfo->currentBeat());
}

void SyncInfoyqStreamInfoConnector::copyTo(SyncInfo& other) const
{
    other.tempo = m_syncInfo->tempo;
    other.setCurrentBeat(m_syncInfo->currentBeat());
}

void SyncInfoyqStreamInfoConnector::copyFrom(const SyncInfo& other)
{
    m_syncInfo->setCurrentBeat(other.currentBeat());
    m_syncInfo->tempo = other.tempo;
}

void SyncInfoyqStreamInfoConnector::applyTo(yqStreamInfo* info, ApplyMode mode, Dsp* stage) const
{
    if (!info)
        return;
    const double beat = m_syncInfo->currentBeat();
    int flags = 0;
    double distance = 0.0;
    if (m_syncInfo->tempo != info->getTempo()) {
        info->setTempo(m_syncInfo->tempo);
        if (mode == TempoOnly) {
            flags = 32;
        } else {
            flags = 40;
            distance = beat - info->getPosition();
            if (std::fabs(distance) <= 0.01) {
                flags = 32;
                distance = 0.0;
            }
        }
    } else {
        if (mode == TempoOnly)
            return;
        distance = beat - info->getPosition();
        if (std::fabs(distance) <= 0.01)
            return;
        flags = 8;
    }
    if (stage)
        stage->syncChanged(flags, distance);
    info->setPosition(beat);
}

} // namespace zul
