// Test support of the track deck's audio tests: a real state map, a TrackDeck at an output rate
// and its real load worker thread over a test track-data factory; loads through the worker's
// signals, blocks of the deck's process run by hand on buffers (every output frame kept), files
// written by the test (WAV, or encoded by the ffmpeg program) and the measurements on the output.
#pragma once

#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControlLoadWorker.h"
#include "didiro/deck/tests/DeckAudioTrackData.h"
#include "didiro/events/EventManager.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"

#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace deckaudio {

// Stereo 16-bit white noise (seeded): neighbouring frames differ, so a frame is known by value.
qbtest::WavData makeNoise(double seconds, int sampleRate, unsigned seed = 7);
using qbtest::makeSine;
// Encodes a file with the ffmpeg program (format from the target's suffix); false on failure.
bool encode(const QString& from, const QString& to);
// Spins (yielding, never sleeping) until the condition holds; false after the time limit.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));
// The input of the deck's 10 Hz high-pass recovered from its output, for a filter that started
// from a zero state with the given coefficients.
std::vector<double> undoDcFilter(const std::vector<float>& output, float pole, float gain);
// The frequency of a tone by its rising zero crossings.
double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate);

// Results of the worker's steps, collected on the worker thread.
template <class Info>
class Mailbox
{
public:
    void put(zul::refptr<Info> info)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(info));
        m_changed.notify_all();
    }
    // The next result, or null after the time limit.
    zul::refptr<Info> take(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [this] { return !m_items.empty(); }))
            return nullptr;
        zul::refptr<Info> info = std::move(m_items.front());
        m_items.pop_front();
        return info;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<zul::refptr<Info>> m_items;
};

class DeckAudioFixture
{
public:
    explicit DeckAudioFixture(double outputRate = 44100.0, bool disableTimeStretching = false);
    ~DeckAudioFixture();

    // A file in the fixture's folder.
    QString path(const QString& name) const { return dir.filePath(name); }
    QString writeWav(const QString& name, const qbtest::WavData& data) const;

    // Step 1 and step 2 through the worker's signals, one result each.
    zul::refptr<ReaderPreparationInfo> prepare(const QString& file);
    zul::refptr<TrackDeckLoadInfo> loadPrepared(const zul::refptr<ITrackData>& trackData);
    // Both steps, then one empty block (the deck installs the track) and an idle step (the Load
    // event completes). False when a step failed.
    bool load(const QString& file);
    // Waits until the track's frames [first, last] are decoded.
    bool waitDecoded(int64_t first, int64_t last);

    // Posts an event to the deck's queue (taken up by the next block).
    template <class E>
    void post(E* event)
    {
        deck->eventManager().postEvent(event);
    }
    // Runs frames of the deck in blocks of blockSize on a stereo output; every frame is kept in
    // left and right. Returns the index of the first frame rendered.
    size_t render(int frames, int blockSize = 256);
    // The frames rendered from index on, of one channel.
    std::vector<float> tail(size_t from, int channel = 0) const;
    // The position of the deck as a frame of the track.
    double frame() const;

    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<DeckAudioTrackDataFactory> factory;
    zul::refptr<TrackDeck> deck;
    std::unique_ptr<TrackDeckControlLoadWorker> worker;
    yqStreamInfo streamInfo;
    double rate;
    Mailbox<ReaderPreparationInfo> readerResults;
    Mailbox<TrackDeckLoadInfo> loadResults;
    std::vector<float> left;
    std::vector<float> right;
};

} // namespace deckaudio
