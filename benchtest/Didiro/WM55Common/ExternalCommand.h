// ExternalCommand: runs a command line through "sh -c" with its standard output in a pipe, reads
// the output without blocking in pieces of at most 127 characters (one line or part of one), hands
// each piece to OnCommandOutput and records the raw wait status. Execute blocks the thread that
// calls it; Interrupt may come from another thread: it stops the command (its whole process
// group) and wakes the reader. StreamTokenizer and ExternalCommandOutputTokenizer cut the output
// into lines. RunShellCommand runs a command line and gives only its status.
#pragma once

#include "Utilities/Storage/StringT.h"
#include "Utilities/Threading/Event.h"

#include <atomic>
#include <sys/types.h>
#include <vector>

namespace NX {

class IExternalCommandOutputSink
{
public:
    virtual ~IExternalCommandOutputSink() = default;
    virtual void OnCommandStarted() = 0;
    virtual void OnCommandFinished() = 0;
    virtual void OnCommandOutput(const String& text) = 0;
};

class IExternalCommandOutputTokenizerSink
{
public:
    virtual ~IExternalCommandOutputTokenizerSink() = default;
    virtual void OnTokenizingStarted() = 0;
    virtual void OnTokenizingFinished() = 0;
    virtual void OnToken(const String& token) = 0;
};

class ExternalCommand
{
public:
    explicit ExternalCommand(const String& commandLine);
    ExternalCommand(const ExternalCommand&) = delete;
    ExternalCommand& operator=(const ExternalCommand&) = delete;
    // Stops a run still in progress (another thread's).
    virtual ~ExternalCommand();

    // True when the output was read to its end; false when the command could not be started,
    // its output could not be read, or another run of this object is in progress.
    virtual bool Execute();
    // Stops the running command and ends the reader's wait; nothing when idle.
    virtual void Interrupt();
    virtual String GetOutput() const { return mOutput; }
    // The raw wait status of the last run (exit code 1 reads 256); -1 until a run has ended.
    virtual int GetExitStatus() const { return mExitStatus; }
    virtual void OnCommandStarted();
    virtual void OnCommandFinished();
    virtual void OnCommandOutput(const String& text);

    void SetOutputSink(IExternalCommandOutputSink* sink) { mSink = sink; }
    String GetCommandLine() const { return mCommandLine; }

protected:
    String mOutput;

private:
    // Starts "sh -c <command line>" in a process group of its own with stdout on a pipe; the
    // read end, or -1 (errno set).
    int Start();

    const String mCommandLine;
    IExternalCommandOutputSink* mSink = nullptr;
    Event mWake{1};
    Event mCompletion{1};
    std::atomic<bool> mRunning{false};
    std::atomic<pid_t> mChild{0};
    // Set by Interrupt; a run that starts its command after it stops the command at once.
    std::atomic<bool> mInterrupted{false};
    int mExitStatus = -1;
};

// Cuts appended text into tokens at any of the delimiter characters; empty tokens are dropped.
class StreamTokenizer
{
public:
    explicit StreamTokenizer(const String& delimiters) : mDelimiters(delimiters.GetString()) {}
    virtual ~StreamTokenizer() = default;

    // Forgets the pending text (the tokens stay).
    virtual void Reset() { mPending.clear(); }
    // Cuts, then gives what is left as a last token.
    virtual void Flush();
    virtual void Append(const String& text);
    // The tokens since the last call.
    virtual std::vector<String> TakeTokens();
    virtual void OnToken(const String& token) { mTokens.push_back(token); }

private:
    void Cut();

    std::string mDelimiters;
    std::string mPending;
    std::vector<String> mTokens;
};

// Feeds a command's output to a tokenizer and the tokens to its sink.
class ExternalCommandOutputTokenizer : public IExternalCommandOutputSink
{
public:
    explicit ExternalCommandOutputTokenizer(const String& delimiters) : mTokenizer(delimiters) {}
    void SetSink(IExternalCommandOutputTokenizerSink* sink) { mSink = sink; }

    void OnCommandStarted() override;
    void OnCommandFinished() override;
    void OnCommandOutput(const String& text) override;

private:
    void Deliver();

    StreamTokenizer mTokenizer;
    IExternalCommandOutputTokenizerSink* mSink = nullptr;
};

// The status of "sh -c <command line>" as system() gives it (the command line is one argument of
// the shell, whatever quotes it holds); -1 when the shell cannot be started.
int RunShellCommand(const String& commandLine);

} // namespace NX
