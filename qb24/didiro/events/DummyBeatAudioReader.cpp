#include "didiro/events/DummyBeatAudioReader.h"

#include "didiro/trackdata/BeatGrid.h"

std::shared_ptr<BeatAudioReaderBase> DummyBeatAudioReader::shared()
{
    static const std::shared_ptr<BeatAudioReaderBase> instance =
        std::make_shared<DummyBeatAudioReader>();
    return instance;
}

void DummyBeatAudioReader::readFrame(const double&, unsigned, float*) {}
void DummyBeatAudioReader::seek(const double&) {}
void DummyBeatAudioReader::setSampleRate(const double&) {}
double DummyBeatAudioReader::outputSampleRate() const
{
    return 44100.0;
}
double DummyBeatAudioReader::sourceSampleRate() const
{
    return 44100.0;
}
void DummyBeatAudioReader::setBeatGrid(zul::refptr<BeatGrid>) {}
zul::refptr<BeatGrid> DummyBeatAudioReader::beatGrid() const
{
    return nullptr;
}
double DummyBeatAudioReader::lengthInBeats() const
{
    return 1.0 / 220500.0;
}
double DummyBeatAudioReader::lengthInSamples() const
{
    return 0.1;
}
double DummyBeatAudioReader::samplePosition() const
{
    return 0.0;
}
double DummyBeatAudioReader::beatPosition() const
{
    return 0.0;
}
bool DummyBeatAudioReader::isPastEnd() const
{
    return true;
}
double DummyBeatAudioReader::minBeat() const
{
    return 0.0;
}
double DummyBeatAudioReader::maxBeat() const
{
    return 0.0;
}
bool DummyBeatAudioReader::isAtOrBeforeStart(const double&) const
{
    return true;
}
bool DummyBeatAudioReader::isAtOrAfterEnd(const double&) const
{
    return true;
}
bool DummyBeatAudioReader::isInBeatRange(double) const
{
    return true;
}
void DummyBeatAudioReader::prepareAtBeat(const int&, double) {}
bool DummyBeatAudioReader::isPreparedAtBeat(const int&, double) const
{
    return true;
}
bool DummyBeatAudioReader::isAvailableAtBeat(double) const
{
    return false;
}
std::shared_ptr<ElastiqueFader> DummyBeatAudioReader::timeStretcher() const
{
    return {};
}
void DummyBeatAudioReader::setMuted(bool) {}
bool DummyBeatAudioReader::isMuted() const
{
    return false;
}
unsigned DummyBeatAudioReader::fadeFramesRemaining() const
{
    return 0;
}
void DummyBeatAudioReader::updateBeatRange() {}
std::pair<double, double> DummyBeatAudioReader::beatRange() const
{
    return {0.0, 0.0};
}
