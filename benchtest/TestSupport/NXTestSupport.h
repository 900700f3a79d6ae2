// What the framework's tests share: capturing the assertion lines that reach the JUCE logger and
// the lines of the debug trace, and a temporary folder per test. Captures may be filled from any
// thread.
#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <vector>

namespace nxtest {

// Collects the lines written to the JUCE logger (the framework's failed checks) while it lives.
class AssertionCapture
{
public:
    AssertionCapture();
    ~AssertionCapture();
    std::vector<std::string> Lines() const;
    // How many lines equal "JUCE Assertion failure in <file>:<line>".
    int Count(const std::string& file, int line) const;
    bool Contains(const std::string& file, int line) const { return Count(file, line) > 0; }
    void Clear();
};

// Collects the debug trace's output while it lives.
class TraceCapture
{
public:
    TraceCapture();
    ~TraceCapture();
    std::string Text() const;
    // The output as lines (the trace's line ends removed).
    std::vector<std::string> Lines() const;
    // The pieces as the sink received them.
    std::vector<std::string> Pieces() const;

private:
    static void Sink(const char* text, size_t length, void* context);
    mutable std::mutex mMutex;
    std::vector<std::string> mPieces;
};

// A fresh folder under the build folder's test-tmp (or /tmp), removed when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Installs the logger that feeds AssertionCapture (called once by main).
void InstallTestLogger();

} // namespace nxtest
