#include "Didiro/WM55Common/ExternalCommand.h"

#include "Diagnostics/DebugTracer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace NX {

namespace external_command {

// "sh -c <command line>" with stdout on outFd (or inherited when -1), in a process group of its
// own when ownGroup; the child's pid, or -1 with errno set.
pid_t SpawnShell(const char* commandLine, int outFd, int closeFd, bool ownGroup)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, outFd);
    }
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    if (ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                          const_cast<char*>(commandLine), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

// The child's raw wait status; -1 when it cannot be waited for.
int WaitFor(pid_t pid)
{
    int status = 0;
    pid_t done;
    do
        done = waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}

} // namespace external_command

ExternalCommand::ExternalCommand(const String& commandLine) : mCommandLine(commandLine) {}

ExternalCommand::~ExternalCommand()
{
    ExternalCommand::Interrupt();
}

int ExternalCommand::Start()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = external_command::SpawnShell(mCommandLine.GetString(), fds[1], fds[0], true);
    const int spawnError = errno;
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        errno = spawnError;
        return -1;
    }
    mChild = pid;
    if (mInterrupted)
        kill(-pid, SIGTERM);
    return fds[0];
}

bool ExternalCommand::Execute()
{
    DebugTracer& trace = DebugTracer::GetInstance();
    bool expected = false;
    if (!mRunning.compare_exchange_strong(expected, true)) {
        trace.TraceLine(-1, "Command execution is still in progress: %s", mCommandLine.GetString());
        return false;
    }
    mInterrupted = false;
    mCompletion.Reset();
    mWake.Reset();
    mExitStatus = -1;
    OnCommandStarted();
    trace.TraceLine(-1, "Starting command: %s", mCommandLine.GetString());

    bool result = false;
    const int fd = Start();
    FILE* stream = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!stream) {
        trace.TraceLine(1, "popen() failed, errno=%d", errno);
        if (fd >= 0)
            close(fd);
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
            trace.TraceLine(1, "fcntl() failed, errno=%d", errno);
            fclose(stream);
            external_command::WaitFor(mChild);
            stream = nullptr;
        }
    }
    if (stream) {
        char buffer[128];
        for (;;) {
            if (feof(stream)) {
                result = true;
                break;
            }
            errno = 0;
            if (fgets(buffer, sizeof buffer, stream)) {
                trace.Trace(-1, "%s", buffer);
                OnCommandOutput(String(buffer));
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                clearerr(stream);
                mWake.Wait(20);
                continue;
            }
            if (feof(stream))
                continue;
            trace.TraceLine(1, "fgets() failed, errno=%d", errno);
            break;
        }
        fclose(stream);
        mExitStatus = external_command::WaitFor(mChild);
        trace.TraceLine(-1, "Exit status: %d", mExitStatus);
    }
    mChild = 0;
    mRunning = false;
    OnCommandFinished();
    mCompletion.Set();
    return result;
}

void ExternalCommand::Interrupt()
{
    if (!mRunning)
        return;
    // The whole group: the shell and what it started, so that the pipe closes.
    mInterrupted = true;
    const pid_t child = mChild;
    if (child > 0)
        kill(-child, SIGTERM);
    mWake.Set();
}

void ExternalCommand::OnCommandStarted()
{
    mOutput = String();
    if (mSink)
        mSink->OnCommandStarted();
}

void ExternalCommand::OnCommandFinished()
{
    if (mSink)
        mSink->OnCommandFinished();
}

void ExternalCommand::OnCommandOutput(const String& text)
{
    mOutput += text;
    if (mSink)
        mSink->OnCommandOutput(text);
}

// ---------------------------------------------------------------------------------------------
// Tokenizers

void StreamTokenizer::Cut()
{
    size_t at;
    while ((at = mPending.find_first_of(mDelimiters)) != std::string::npos) {
        const std::string token = mPending.substr(0, at);
        mPending.erase(0, at + 1);
        if (!token.empty())
            OnToken(String(token.c_str()));
    }
}

void StreamTokenizer::Append(const String& text)
{
    mPending += text.GetString();
    Cut();
}

void StreamTokenizer::Flush()
{
    Cut();
    if (!mPending.empty()) {
        const std::string last = mPending;
        mPending.clear();
        OnToken(String(last.c_str()));
    }
}

std::vector<String> StreamTokenizer::TakeTokens()
{
    std::vector<String> tokens;
    tokens.swap(mTokens);
    return tokens;
}

void ExternalCommandOutputTokenizer::OnCommandStarted()
{
    mTokenizer.Reset();
    if (mSink)
        mSink->OnTokenizingStarted();
}

void ExternalCommandOutputTokenizer::OnCommandOutput(const String& text)
{
    mTokenizer.Append(text);
    Deliver();
}

void ExternalCommandOutputTokenizer::OnCommandFinished()
{
    mTokenizer.Flush();
    Deliver();
    if (mSink)
        mSink->OnTokenizingFinished();
}

void ExternalCommandOutputTokenizer::Deliver()
{
    const std::vector<String> tokens = mTokenizer.TakeTokens();
    if (mSink)
        for (const String& token : tokens)
            mSink->OnToken(token);
}

int RunShellCommand(const String& commandLine)
{
    const pid_t pid = external_command::SpawnShell(commandLine.GetString(), -1, -1, false);
    return pid < 0 ? -1 : external_command::WaitFor(pid);
}

} // namespace NX
