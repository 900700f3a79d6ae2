#include "TestSupport/NXTestSupport.h"

#include "Diagnostics/DebugTracer.h"

#include <cstdlib>

namespace nxtest {

namespace {

struct CaptureState
{
    std::mutex mutex;
    int active = 0;
    std::vector<std::string> lines;
};

CaptureState& State()
{
    static CaptureState state;
    return state;
}

class TestLogger : public juce::Logger
{
protected:
    void logMessage(const juce::String& message) override
    {
        CaptureState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.active > 0)
            state.lines.push_back(message.toStdString());
    }
};

} // namespace

void InstallTestLogger()
{
    static TestLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    // A process that ends through exit() (an X error, a failed child) must not log to the logger
    // while it is destroyed.
    static const bool resetAtExit =
        std::atexit([] { juce::Logger::setCurrentLogger(nullptr); }) == 0;
    (void)resetAtExit;
}

AssertionCapture::AssertionCapture()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().active++ == 0)
        State().lines.clear();
}

AssertionCapture::~AssertionCapture()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    --State().active;
}

std::vector<std::string> AssertionCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().lines;
}

int AssertionCapture::Count(const std::string& file, int line) const
{
    const std::string wanted = "JUCE Assertion failure in " + file + ":" + std::to_string(line);
    int n = 0;
    for (const std::string& l : Lines())
        if (l == wanted)
            ++n;
    return n;
}

void AssertionCapture::Clear()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lines.clear();
}

TraceCapture::TraceCapture()
{
    NX::DebugTracer::GetInstance().SetSink(&TraceCapture::Sink, this);
}

TraceCapture::~TraceCapture()
{
    NX::DebugTracer::GetInstance().SetSink(nullptr, nullptr);
}

void TraceCapture::Sink(const char* text, size_t length, void* context)
{
    TraceCapture* self = static_cast<TraceCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mPieces.emplace_back(text, length);
}

std::string TraceCapture::Text() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string text;
    for (const std::string& p : mPieces)
        text += p;
    return text;
}

std::vector<std::string> TraceCapture::Pieces() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPieces;
}

std::vector<std::string> TraceCapture::Lines() const
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : Text()) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

TempFolder::TempFolder()
{
    const char* base = std::getenv("BT_TEST_TMP");
    juce::File root =
        base ? juce::File(base) : juce::File::getSpecialLocation(juce::File::tempDirectory);
    root.createDirectory();
    juce::File folder = root.getNonexistentChildFile("nx", "", false);
    folder.createDirectory();
    mPath = folder.getFullPathName().toStdString();
}

TempFolder::~TempFolder()
{
    juce::File(mPath).deleteRecursively();
}

} // namespace nxtest
