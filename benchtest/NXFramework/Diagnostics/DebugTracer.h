// DebugTracer: the framework's one process-wide diagnostic output. A message is formatted
// printf-style and written whole to the standard error stream when its level is at most the
// threshold (1: level -1 always appears, 1 is normal, 6 stays hidden). Any thread may trace; one
// recursive mutex keeps messages from interleaving. The output goes through basic_dostream, whose
// buffer (basic_debugbuf) hands the collected text to the sink in pieces of at most 1023
// characters when it is flushed or full.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace NX {

// Receives collected text: the standard error stream by default.
typedef void (*DebugSink)(const char* text, size_t length, void* context);

template <class CharT, class Traits = std::char_traits<CharT>>
class basic_debugbuf : public std::basic_streambuf<CharT, Traits>
{
public:
    static constexpr size_t kMaxCollected = 1023;

    basic_debugbuf(DebugSink sink, void* context) : mSink(sink), mContext(context) {}
    ~basic_debugbuf() override
    {
        if (!mCollected.empty())
            sync();
    }
    void SetSink(DebugSink sink, void* context)
    {
        mSink = sink;
        mContext = context;
    }

protected:
    std::streamsize xsputn(const CharT* text, std::streamsize count) override
    {
        std::streamsize done = 0;
        while (done < count) {
            if (mCollected.size() > kMaxCollected - 1)
                sync();
            const std::streamsize room =
                static_cast<std::streamsize>(kMaxCollected - mCollected.size());
            const std::streamsize piece = std::min(room, count - done);
            mCollected.append(text + done, static_cast<size_t>(piece));
            done += piece;
        }
        return done;
    }
    typename Traits::int_type overflow(typename Traits::int_type c) override
    {
        if (Traits::eq_int_type(c, Traits::eof()))
            return Traits::not_eof(c);
        const CharT ch = Traits::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
    int sync() override
    {
        if (mSink && !mCollected.empty())
            mSink(mCollected.c_str(), mCollected.size(), mContext);
        mCollected.clear();
        return 0;
    }

private:
    std::basic_string<CharT, Traits> mCollected;
    DebugSink mSink;
    void* mContext;
};

template <class CharT, class Traits = std::char_traits<CharT>>
class basic_dostream : public std::basic_ostream<CharT, Traits>
{
public:
    basic_dostream(DebugSink sink, void* context)
        : std::basic_ostream<CharT, Traits>(nullptr), mBuffer(sink, context)
    {
        this->init(&mBuffer);
    }
    basic_debugbuf<CharT, Traits>& Buffer() { return mBuffer; }

private:
    basic_debugbuf<CharT, Traits> mBuffer;
};

class DebugTracer
{
public:
    // The process-wide tracer.
    static DebugTracer& GetInstance();

    virtual ~DebugTracer();
    // Writes the text without a line end (at most 510 characters), then flushes.
    virtual void Trace(int level, const char* format, ...);
    // Writes the text (at most 511 characters) and a line end.
    virtual void TraceLine(int level, const char* format, ...);
    // The wide-character forms write nothing.
    virtual void TraceW(int level, const unsigned short* format, ...);
    virtual void TraceLineW(int level, const unsigned short* format, ...);

    void VTrace(int level, const char* format, va_list args);
    void VTraceLine(int level, const char* format, va_list args);

    int GetThreshold() const { return mThreshold.load(std::memory_order_relaxed); }
    void SetThreshold(int threshold) { mThreshold.store(threshold, std::memory_order_relaxed); }
    // Redirects the collected text (tests); a null sink restores the standard error stream.
    void SetSink(DebugSink sink, void* context);
    std::recursive_mutex& GetMutex() { return mMutex; }

private:
    DebugTracer();

    std::atomic<int> mThreshold{1};
    std::recursive_mutex mMutex;
    basic_dostream<char> mNarrow;
    std::ostream* mOutput;
};

} // namespace NX
