#include "Diagnostics/DebugTracer.h"

#include <cstdio>
#include <memory>

namespace NX {

static void WriteToStandardError(const char* text, size_t length, void*)
{
    fwrite(text, 1, length, stderr);
    fflush(stderr);
}

DebugTracer& DebugTracer::GetInstance()
{
    static DebugTracer tracer;
    return tracer;
}

DebugTracer::DebugTracer() : mNarrow(&WriteToStandardError, nullptr), mOutput(&mNarrow) {}

DebugTracer::~DebugTracer() = default;

void DebugTracer::SetSink(DebugSink sink, void* context)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mNarrow.flush();
    if (sink)
        mNarrow.Buffer().SetSink(sink, context);
    else
        mNarrow.Buffer().SetSink(&WriteToStandardError, nullptr);
}

void DebugTracer::VTrace(int level, const char* format, va_list args)
{
    if (level > GetThreshold())
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::unique_ptr<char[]> buffer(new char[512]);
    vsnprintf(buffer.get(), 511, format, args);
    *mOutput << buffer.get();
    mOutput->flush();
}

void DebugTracer::VTraceLine(int level, const char* format, va_list args)
{
    if (level > GetThreshold())
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, format, args);
    *mOutput << buffer << std::endl;
}

void DebugTracer::Trace(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VTrace(level, format, args);
    va_end(args);
}

void DebugTracer::TraceLine(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VTraceLine(level, format, args);
    va_end(args);
}

void DebugTracer::TraceW(int level, const unsigned short*, ...)
{
    if (level > GetThreshold())
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
}

void DebugTracer::TraceLineW(int level, const unsigned short*, ...)
{
    if (level > GetThreshold())
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
}

} // namespace NX
