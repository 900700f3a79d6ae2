#include "didiro/stream/AudioThreadErrorLog.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace {

// A persistent error is reported at most once per this many milliseconds.
constexpr int kReportIntervalMs = 1000;

} // namespace

AudioThreadErrorLog& AudioThreadErrorLog::instance()
{
    static AudioThreadErrorLog log;
    return log;
}

AudioThreadErrorLog::AudioThreadErrorLog()
{
    for (int i = 0; i < KindCount; ++i) {
        m_pending[i].store(0);
        m_lastCode[i].store(0);
        m_posted[i].store(0);
    }
    m_thread = std::thread([this] { run(); });
}

AudioThreadErrorLog::~AudioThreadErrorLog()
{
    m_stop.store(true);
    m_wake.release(2);
    if (m_thread.joinable())
        m_thread.join();
}

void AudioThreadErrorLog::post(Kind kind, int code) noexcept
{
    if (kind < 0 || kind >= KindCount)
        return;
    m_lastCode[kind].store(code, std::memory_order_relaxed);
    m_posted[kind].fetch_add(1, std::memory_order_relaxed);
    // Only the first error since the last report wakes the logger.
    if (m_pending[kind].fetch_add(1) == 0)
        m_wake.release();
}

const char* AudioThreadErrorLog::message(Kind kind)
{
    switch (kind) {
    case BeatGridConversion:
        return "Beat position outside the track's frames (corrupt beat grid); the frame is silent";
    case StretcherCreation: return "Elastique creation failed with error:";
    case StretcherFeed: return "ProcessData(...) error: ";
    case StretcherProcess: return "error during Elastique ProcessData!";
    case StretcherBufferTooBig: return "Buffer too big";
    case StretcherFetchTooMany: return "Trying to fetch too many samples";
    case KindCount: break;
    }
    return "";
}

void AudioThreadErrorLog::flush()
{
    for (int i = 0; i < KindCount; ++i) {
        const uint32_t count = m_pending[i].exchange(0);
        if (count == 0)
            continue;
        const Kind kind = Kind(i);
        const int code = m_lastCode[i].load();
        const QString times = count > 1 ? QStringLiteral(" (%1 times)").arg(count) : QString();
        if (kind == StretcherFeed)
            qCWarning(lcBrellixDidiroTrackdeck).noquote() << message(kind) << code << times;
        else
            qCCritical(lcBrellixDidiroTrackdeck).noquote() << message(kind) << code << times;
    }
}

void AudioThreadErrorLog::run()
{
    QSemaphore pause; // never released: waiting on it paces the reports
    for (;;) {
        m_wake.acquire();
        if (m_stop.load())
            break;
        flush();
        for (int waited = 0; waited < kReportIntervalMs && !m_stop.load(); waited += 50)
            pause.tryAcquire(1, 50);
        if (m_stop.load())
            break;
    }
    flush();
}
