// Commands run through the shell for real: their output in pieces and lines, their exit status,
// a second run refused while one is in progress, and Interrupt stopping a command that waits.
#include "Didiro/WM55Common/ExternalCommand.h"
#include "Didiro/WM55Common/GenericExternalCommand.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace external_command_test {

using NX::String;

// Records what a command reports, in order: "started", "output:<piece>", "token:<line>",
// "tokens-done", "finished".
class Recorder : public NX::WM55::LGenericExternalCommand
{
public:
    explicit Recorder(const char* commandLine) : LGenericExternalCommand(commandLine, "\n")
    {
        SetClientSink(&client);
    }
    void OnToken(const String& token) override { Add("token:" + std::string(token.GetString())); }
    void OnTokenizingFinished() override { Add("tokens-done"); }

    struct Client : NX::IExternalCommandOutputSink
    {
        Recorder* owner = nullptr;
        void OnCommandStarted() override { owner->Add("started"); }
        void OnCommandFinished() override { owner->Add("finished"); }
        void OnCommandOutput(const String& text) override
        {
            owner->Add("output:" + std::string(text.GetString()));
        }
    } client;

    void Add(const std::string& event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
        }
        changed.notify_all();
    }
    bool WaitFor(const std::string& event)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
};

NX::RCPtr<Recorder> MakeRecorder(const char* commandLine)
{
    NX::RCPtr<Recorder> recorder(new Recorder(commandLine));
    recorder->client.owner = recorder.Get();
    return recorder;
}

TEST(ExternalCommand, OutputPiecesLinesAndStatus)
{
    const std::string longLine(300, '7');
    const struct
    {
        const char* command;
        int status;
        std::vector<std::string> events;
    } cases[] = {
        {"true", 0, {"started", "tokens-done", "finished"}},
        {"exit 1", 256, {"started", "tokens-done", "finished"}},
        // The last line has no line end: its token comes when the command has finished.
        {"printf 'a\\n\\nb'",
         0,
         {"started", "output:a\n", "token:a", "output:\n", "output:b", "token:b", "tokens-done",
          "finished"}},
        {"printf '%0300d\\n' 7 | tr 0 7",
         0,
         {"started", "output:" + longLine.substr(0, 127), "output:" + longLine.substr(0, 127),
          "output:" + longLine.substr(0, 46) + "\n", "token:" + longLine, "tokens-done",
          "finished"}},
        {"echo \"it's\" >&2; echo it\\'s", 0,
         {"started", "output:it's\n", "token:it's", "tokens-done", "finished"}},
    };
    for (const auto& c : cases) {
        NX::RCPtr<Recorder> command = MakeRecorder(c.command);
        EXPECT_TRUE(command->Execute()) << c.command;
        EXPECT_EQ(command->GetExitStatus(), c.status) << c.command;
        EXPECT_EQ(command->Succeeded(), c.status == 0) << c.command;
        EXPECT_EQ(command->Events(), c.events) << c.command;
    }

    // The plain command collects only its last run's output; the counted one keeps all.
    NX::ExternalCommand plain("echo one");
    ASSERT_TRUE(plain.Execute());
    ASSERT_TRUE(plain.Execute());
    EXPECT_STREQ(plain.GetOutput().GetString(), "one\n");
    NX::RCPtr<Recorder> counted = MakeRecorder("echo two");
    ASSERT_TRUE(counted->Execute());
    ASSERT_TRUE(counted->Execute());
    EXPECT_STREQ(counted->GetOutput().GetString(), "two\ntwo\n");
}

TEST(ExternalCommand, ASecondRunIsRefusedAndInterruptStopsAWaitingCommand)
{
    nxtest::TempFolder folder;
    const std::string fifo = folder.File("never-written");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nothing ever writes to the fifo: cat waits until it is stopped.
    NX::RCPtr<Recorder> command = MakeRecorder(("cat " + fifo).c_str());
    bool finishedReading = false;
    std::thread runner([&] { finishedReading = command->Execute(); });
    ASSERT_TRUE(command->WaitFor("started"));

    {
        nxtest::TraceCapture trace;
        EXPECT_FALSE(command->Execute());
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Command execution is still in progress: cat " + fifo),
                  lines.end());
    }
    command->Interrupt();
    runner.join();
    EXPECT_TRUE(finishedReading);
    const int status = command->GetExitStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(command->Events().back(), "finished");

    // Idle, Interrupt does nothing and the next run works.
    command->Interrupt();
    NX::RCPtr<Recorder> again = MakeRecorder("echo done");
    again->Interrupt();
    EXPECT_TRUE(again->Execute());
    EXPECT_EQ(again->GetExitStatus(), 0);
}

TEST(ExternalCommand, RunShellCommandGivesTheShellOneArgument)
{
    nxtest::TempFolder folder;
    const std::string marker = folder.File("it's here");
    const struct
    {
        std::string command;
        int status;
    } cases[] = {
        {"exit 3", 3 << 8},
        {"touch \"" + marker + "\"", 0},
        {"test -e \"" + marker + "\"", 0},
        {"echo 'unbalanced", 2 << 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NX::RunShellCommand(c.command.c_str()), c.status) << c.command;
}

} // namespace external_command_test
