// yqStreamInfo: the description of an audio stream and of the musical time a tree of DSP stages
// runs in (sample rate, block size, channel counts, tempo and beat position, metre). Written by
// its owner (a mixer or a hosting control) and read by the stages on the audio thread; it has no
// lock. The set-up values are written before the description is handed to a stage.
#pragma once

#include <cstdint>

class yqStreamInfo
{
public:
    yqStreamInfo();
    virtual ~yqStreamInfo();

    yqStreamInfo(const yqStreamInfo&) = delete;
    yqStreamInfo& operator=(const yqStreamInfo&) = delete;

    // Stores the tempo and derives beats per sample and samples per beat; answers whether the
    // tempo changed.
    bool setTempo(double bpm);
    // Moves the position by frames x beats per sample.
    void advance(int frames);

    float getSampleRate() const { return m_sampleRate; }
    // Stores the rate and derives the beat ratios again from the current tempo.
    void setSampleRate(float rate);
    int32_t getBlockSize() const { return m_blockSize; }
    void setBlockSize(int32_t frames) { m_blockSize = frames; }
    int32_t getInputChannelCount() const { return m_inputChannelCount; }
    void setInputChannelCount(int32_t count) { m_inputChannelCount = count; }
    int32_t getOutputChannelCount() const { return m_outputChannelCount; }
    void setOutputChannelCount(int32_t count) { m_outputChannelCount = count; }

    double getPosition() const { return m_position; }
    // Stores the position in beats and its place within the bar.
    void setPosition(double beats);
    double getOriginPosition() const { return m_originPosition; }
    void setOriginPosition(double beats) { m_originPosition = beats; }
    double getBarLength() const { return m_barLength; }
    // Throws std::runtime_error("Bad Value!") for a length not above 0.
    void setBarLength(double beats);

    double getTempo() const { return m_tempo; }
    double getBeatsPerSample() const { return m_beatsPerSample; }
    void setBeatsPerSample(double value) { m_beatsPerSample = value; }
    double getSamplesPerBeat() const { return m_samplesPerBeat; }
    void setSamplesPerBeat(double value) { m_samplesPerBeat = value; }
    bool isTransportRunning() const { return m_transportRunning; }
    void setTransportRunning(bool running) { m_transportRunning = running; }
    bool getAuxiliaryFlag() const { return m_auxiliaryFlag; }
    void setAuxiliaryFlag(bool flag) { m_auxiliaryFlag = flag; }

    // Written directly by their owner, read directly by the stages.
    double timeSignatureNumerator = 4.0;
    double timeSignatureDenominator = 4.0;
    int32_t keyNumber = 0;
    int32_t keyMode = 0;
    double pitchRatio = 1.0;
    // Position modulo the bar length in quarter notes, kept by setPosition and advance.
    double barPosition = 0.0;

private:
    void deriveBeatRatios();
    void updateBarPosition();

    float m_sampleRate = 44100.0f;
    int32_t m_blockSize = 1024;
    int32_t m_inputChannelCount = 2;
    int32_t m_outputChannelCount = 2;
    double m_position = 0.0;
    double m_originPosition = 0.0;
    double m_barLength = 4.0;
    double m_tempo = 120.0;
    double m_beatsPerSample = 0.0;
    double m_samplesPerBeat = 0.0;
    bool m_transportRunning = false;
    bool m_auxiliaryFlag = false;
};
