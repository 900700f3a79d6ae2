// AudioThreadErrorLog: errors met on the audio thread by the beat reader and the time-stretching
// chain, logged later on a thread of the log's own. The audio thread only counts the error and
// wakes the logger (no allocation, no lock, no wait); the logger writes one line per kind with
// the number of occurrences and the last code. Any thread may post; the logger thread is started
// by the first instance() call, which the constructors of the chain make off the audio thread.
#pragma once

#include <QSemaphore>

#include <atomic>
#include <cstdint>
#include <thread>

class AudioThreadErrorLog
{
public:
    enum Kind : int {
        // A beat position whose frame is not a finite position of the track (a corrupt grid).
        BeatGridConversion = 0,
        // The stretcher kit could not be created for an output rate; the deck plays unstretched.
        StretcherCreation,
        // Feeding input to the stretcher failed; the cycle retries on the next read.
        StretcherFeed,
        // A process call of the stretcher failed; the block is played unstretched.
        StretcherProcess,
        // The stretcher asked for more priming input than its input buffer holds.
        StretcherBufferTooBig,
        // A fetch larger than the stretcher's input buffer was asked for.
        StretcherFetchTooMany,
        KindCount
    };

    // The process-wide log (starts its thread on the first call).
    static AudioThreadErrorLog& instance();

    AudioThreadErrorLog(const AudioThreadErrorLog&) = delete;
    AudioThreadErrorLog& operator=(const AudioThreadErrorLog&) = delete;
    ~AudioThreadErrorLog();

    // Records one error of the kind with a code (wait-free; safe on the audio thread).
    void post(Kind kind, int code = 0) noexcept;
    // Writes what is pending on the calling thread (the logger thread does this by itself).
    void flush();
    // Errors of the kind posted so far (for tests and diagnostics).
    uint64_t postedCount(Kind kind) const { return m_posted[kind].load(); }

    // The text logged for a kind.
    static const char* message(Kind kind);

private:
    AudioThreadErrorLog();
    void run();

    std::atomic<uint32_t> m_pending[KindCount];
    std::atomic<int> m_lastCode[KindCount];
    std::atomic<uint64_t> m_posted[KindCount];
    std::atomic<bool> m_stop{false};
    QSemaphore m_wake;
    std::thread m_thread;
};
