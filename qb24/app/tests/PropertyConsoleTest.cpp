// The property console on a real state map: commands as the end-to-end scripts send them, through
// a real pipe, with the answers read back from a real stream.
#include "app/PropertyConsole.h"

#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/StateNode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Runs the event loop and collects what the console wrote to the pipe until `lines` lines came
// or the time ran out.
QByteArray collectAnswers(int fd, int lines)
{
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    while (received.count('\n') < lines && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        char buffer[256];
        // Non-blocking peek at what the console wrote so far.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval zero{0, 0};
        if (::select(fd + 1, &set, nullptr, nullptr, &zero) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, int(n));
        }
    }
    return received;
}

// The console's two pipes: commands in, answers out.
struct ConsolePipes {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    FILE* answers = nullptr;

    bool open()
    {
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return false;
        answers = ::fdopen(out[1], "w");
        return answers != nullptr;
    }
    ~ConsolePipes()
    {
        if (answers)
            ::fclose(answers);
        else if (out[1] >= 0)
            ::close(out[1]);
        for (int fd : {in[0], in[1], out[0]})
            if (fd >= 0)
                ::close(fd);
    }
};

class PropertyConsoleTest : public ::testing::Test
{
protected:
    zul::refptr<StateMap> map;
    zul::refptr<StateNode> deck;

    void SetUp() override
    {
        map = new BrellixStateMap(new BrellixTranslatorFactory);
        map->setIdleThread(QThread::currentThreadId());
        deck = zul::make_ref<StateNode>(nullptr, "Deck1", map.get(), 0);
        deck->createProperty("TrackName", State::makeString(QString()), 0);
        deck->createProperty("Pitch", State::createIntegerWithValue(0, -8, 8), 0);
        deck->createProperty("LoadUrl", State::makeUrl(QUrl()), 0);
    }
};

TEST_F(PropertyConsoleTest, CommandsGetAndSetByPath)
{
    PropertyConsole console(map.get(), -1, stdout);
    struct Case
    {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"get /Deck1/TrackName", "= /Deck1/TrackName {\"string\":\"\"}"},
        {"set /Deck1/TrackName {\"string\":\"/media/DEMO/a b.wav\"}", "ok /Deck1/TrackName"},
        {"get /Deck1/TrackName", "= /Deck1/TrackName {\"string\":\"/media/DEMO/a b.wav\"}"},
        {"get /Deck1/Missing", "error no property /Deck1/Missing"},
        {"set /Deck1/Missing {\"string\":\"x\"}", "error no property /Deck1/Missing"},
        {"set /Deck1/TrackName not-json", "error value must be a JSON object: not-json"},
        {"get Deck1/TrackName", "error path must start with /"},
        {"remove /Deck1/TrackName", "error unknown command remove (get, set)"},
        {"", "error empty command"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(console.execute(QString::fromUtf8(c.line)).toStdString(), c.answer) << c.line;
}

TEST_F(PropertyConsoleTest, AValueTheKindCannotHoldIsRefusedWithItsReason)
{
    PropertyConsole console(map.get(), -1, stdout);
    const QString refused =
        console.execute(QStringLiteral("set /Deck1/LoadUrl {\"url\":\"::::%%%\"}"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("error /Deck1/LoadUrl not a valid URL")))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QStringLiteral("::::%%%"))) << refused.toStdString();
    EXPECT_EQ(console.execute(QStringLiteral("get /Deck1/LoadUrl")),
              QStringLiteral("= /Deck1/LoadUrl {\"url\":\"\"}"));
    EXPECT_EQ(
        console.execute(QStringLiteral("set /Deck1/LoadUrl {\"url\":\"/media/DEMO/a b.wav\"}")),
        QStringLiteral("ok /Deck1/LoadUrl"));
    EXPECT_EQ(console.execute(QStringLiteral("get /Deck1/LoadUrl")),
              QStringLiteral("= /Deck1/LoadUrl {\"url\":\"/media/DEMO/a b.wav\"}"));
}

TEST_F(PropertyConsoleTest, ReadsLinesFromAPipeAndAnswersEachOnItsOwnLine)
{
    ConsolePipes pipes;
    ASSERT_TRUE(pipes.open());
    int* in = pipes.in;
    int* out = pipes.out;
    {
        PropertyConsole console(map.get(), in[0], pipes.answers);
        // Two commands, the second split across writes.
        const char first[] = "set /Deck1/TrackName {\"string\":\"x\"}\nget /Deck1/Tr";
        const char second[] = "ackName\n";
        ASSERT_EQ(::write(in[1], first, sizeof first - 1), ssize_t(sizeof first - 1));
        ASSERT_EQ(::write(in[1], second, sizeof second - 1), ssize_t(sizeof second - 1));

        const QByteArray received = collectAnswers(out[0], 2);
        EXPECT_EQ(received.toStdString(),
                  "ok /Deck1/TrackName\n= /Deck1/TrackName {\"string\":\"x\"}\n");
    }
}

} // namespace

TEST_F(PropertyConsoleTest, AnOverLongLineIsAnsweredOnceAndTheNextCommandsStayInStep)
{
    ConsolePipes pipes;
    ASSERT_TRUE(pipes.open());
    int* in = pipes.in;
    int* out = pipes.out;
    {
        PropertyConsole console(map.get(), in[0], pipes.answers);
        // A 10 MiB line, then a command; the writer blocks while the pipe is full.
        std::thread writer([&] {
            const std::string line = "set /Deck1/TrackName {\"string\":\"" +
                                     std::string(10 * 1024 * 1024, 'x') + "\"}\n" +
                                     "set /Deck1/Pitch {\"value\":3}\nget /Deck1/TrackName\n";
            size_t written = 0;
            while (written < line.size()) {
                const ssize_t n = ::write(in[1], line.data() + written, line.size() - written);
                if (n <= 0)
                    return;
                written += size_t(n);
            }
        });
        const QByteArray received = collectAnswers(out[0], 3);
        writer.join();
        EXPECT_EQ(received.toStdString(), "error line too long\nok /Deck1/Pitch\n"
                                          "= /Deck1/TrackName {\"string\":\"\"}\n");
    }
}
