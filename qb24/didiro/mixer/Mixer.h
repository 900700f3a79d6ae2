// Mixer: renders the mixer's chains onto the device outputs once per audio block. Owns one
// MixerChannel per deck channel, the main, cue, zone and preview chains, their eight stream
// descriptions and up to three MixerChannelThread workers (one per channel beyond the first).
// Built and wired on the idle thread (MixerControl); process and setSampleRate run on the audio
// thread; idle work reaches the chains from the didiro idle tick.
//
// Buffer arguments are pairs of non-interleaved float pointers (left, right); a pair is present
// when the pair pointer and both its pointers are non-null. Outputs are summed into.
#pragma once

#include "didiro/Relaxed.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QSemaphore>

#include <memory>
#include <vector>

class CueChannel;
class MainChannel;
class MixerChannel;
struct MixerChannelJob;
class MixerChannelThread;
class PreviewChannel;
class ZoneChannel;
class yqStreamInfo;

class Mixer : public zul::refcounted
{
public:
    // The process routines; the mixer control picks one when "InternalMixerMode" changes.
    enum class Routine : int {
        InternalMixUnthreaded = 0, // until the mode is first set
        InternalMix = 1,
        Routed = 2,
        RoutedUnthreaded = 3,
    };

    static constexpr unsigned MaxChannels = 4;
    static constexpr unsigned MaxThreads = MaxChannels - 1;
    // Frames every chain buffer holds; longer blocks are rendered in slices of this size.
    static constexpr int MaxBlockFrames = 1024;
    // CPU of worker k: 2, 1, 0 (the audio thread runs on 3).
    static int workerCpu(unsigned worker) { return 2 - int(worker); }

    // Creates the chains (each channel's output a source of the main chain), the stream
    // descriptions and the semaphores, and sizes every buffer for MaxBlockFrames. A channel count
    // above MaxChannels is reduced to it. No worker runs until startThreads.
    explicit Mixer(unsigned channelCount);
    // The same with fewer workers (at most channelCount - 1): the last workerCount channels go to
    // workers, the others are rendered on the audio thread.
    Mixer(unsigned channelCount, unsigned workerCount);
    // Stops every worker (woken once with its stop flag set, then joined), then frees the rest.
    ~Mixer() override;

    // Creates and starts the workers for channels 1..N-1. Idle thread, once.
    void startThreads();

    // Hands the rate to every chain through its stream description unless it is unchanged (the
    // first call always runs). Allocates nothing: the buffers were sized at construction.
    void setSampleRate(float rate);
    float sampleRate() const;
    // Makes the next setSampleRate run even at an unchanged rate.
    void forceStreamUpdate() { m_streamInfoDirty.store(true); }
    // Grows every chain's buffers (and its stages') to hold maxFrames. Idle thread, while no
    // block runs.
    void reserve(int maxFrames);

    // The current routine on one block; any number of frames.
    void process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                 float** input, float** cueIn, float** spare, int frames);
    void setRoutine(Routine routine) { m_routine.store(int(routine)); }
    Routine routine() const { return Routine(m_routine.load()); }

    // The routines themselves, for blocks of at most MaxBlockFrames.
    void processInternalMix(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                            float** input, float** cueIn, int frames);
    void processInternalMixUnthreaded(float** mainOut, float** channelOuts, float** cueOut,
                                      float** zoneOut, float** input, float** cueIn, int frames);
    void processRouted(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                       float** input, float** cueIn, int frames);
    void processRoutedUnthreaded(float** mainOut, float** channelOuts, float** cueOut,
                                 float** zoneOut, float** input, float** cueIn, int frames);

    // Idle thread: the chains' idle work, deck channels first, then preview, zone, cue, main.
    void idle();

    unsigned channelCount() const { return m_channelCount; }
    unsigned threadCount() const { return m_threadCount; }
    unsigned runningThreadCount() const;
    const std::vector<zul::refptr<MixerChannel>>& channels() const { return m_channels; }
    MixerChannel* channel(unsigned index) const;
    MainChannel* mainChannel() const { return m_mainChannel.get(); }
    CueChannel* cueChannel() const { return m_cueChannel.get(); }
    ZoneChannel* zoneChannel() const { return m_zoneChannel.get(); }
    PreviewChannel* previewChannel() const { return m_previewChannel.get(); }
    yqStreamInfo* streamInfo(unsigned index) const;
    MixerChannelThread* thread(unsigned worker) const;

    unsigned previewOutputIndex() const { return m_previewOutputIndex.load(); }
    void setPreviewOutputIndex(unsigned index) { m_previewOutputIndex.store(index); }

private:
    void runBlock(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                  float** input, float** cueIn, int frames);
    void handOff(float** channelOuts, int frames);
    void waitForWorkers();
    void renderCue(float** cueOut, int frames);
    float** channelPair(float** channelOuts, unsigned index) const;

    unsigned m_channelCount;
    unsigned m_threadCount;
    zul::Relaxed<int> m_routine{int(Routine::InternalMixUnthreaded)};
    zul::Relaxed<bool> m_streamInfoDirty{true};
    zul::Relaxed<unsigned> m_previewOutputIndex{0};
    std::vector<zul::refptr<MixerChannel>> m_channels;
    zul::refptr<CueChannel> m_cueChannel;
    zul::refptr<ZoneChannel> m_zoneChannel;
    zul::refptr<MainChannel> m_mainChannel;
    zul::refptr<PreviewChannel> m_previewChannel;
    std::unique_ptr<yqStreamInfo> m_streamInfos[8];
    QSemaphore m_startSemaphores[MaxThreads];
    QSemaphore m_doneSemaphores[MaxThreads];
    std::shared_ptr<MixerChannelJob> m_jobs[MaxThreads];
    std::unique_ptr<MixerChannelThread> m_threads[MaxThreads];
};
