#include "didiro/SyncInfo.h"

#include "tables/LoggingCategories.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QString>

#include <cmath>
#include <stdexcept>

namespace zul {

SyncInfo::SyncInfo() = default;

SyncInfo::~SyncInfo() = default;

void SyncInfo::setCurrentBeat(double beat)
{
    m_currentBeat = beat;
    if (!std::isfinite(beat)) {
        m_currentBeat = 0.0;
        qCCritical(lcBrellixDidiro) << "!!! _currentBeat is broken !!! ";
        throw std::runtime_error(
            QStringLiteral("beatphase broken: %1")
                .arg(QString::number(beat, 'g', QLocale::FloatingPointShortest))
                .toStdString());
    }
    const double bar = barLength();
    double phase = std::fmod(beat, bar);
    if (phase < 0.0)
        phase += bar;
    if (!std::isfinite(phase)) {
        qCCritical(lcBrellixDidiro) << "!!! _beatphase is broken !!! currentBeat is: " << beat;
        phase = 0.0;
    }
    m_beatPhase = phase;
}

void SyncInfo::copyFrom(const SyncInfo& other)
{
    tempo = other.tempo;
    setCurrentBeat(other.currentBeat());
}

} // namespace zul
