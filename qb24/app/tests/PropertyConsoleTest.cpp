// The property console on a real state map: commands as the end-to-end scripts send them, through
// a real pipe, with the answers read back from a real stream.
#include "app/PropertyConsole.h"

#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/StateNode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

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

TEST_F(PropertyConsoleTest, ReadsLinesFromAPipeAndAnswersEachOnItsOwnLine)
{
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    FILE* answers = ::fdopen(out[1], "w");
    ASSERT_NE(answers, nullptr);
    {
        PropertyConsole console(map.get(), in[0], answers);
        // Two commands, the second split across writes.
        const char first[] = "set /Deck1/TrackName {\"string\":\"x\"}\nget /Deck1/Tr";
        const char second[] = "ackName\n";
        ASSERT_EQ(::write(in[1], first, sizeof first - 1), ssize_t(sizeof first - 1));
        ASSERT_EQ(::write(in[1], second, sizeof second - 1), ssize_t(sizeof second - 1));

        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        while (received.count('\n') < 2 && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            char buffer[256];
            // Non-blocking peek at what the console wrote so far.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(out[0], &set);
            timeval zero{0, 0};
            if (::select(out[0] + 1, &set, nullptr, nullptr, &zero) > 0) {
                const ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n > 0)
                    received.append(buffer, int(n));
            }
        }
        EXPECT_EQ(received.toStdString(),
                  "ok /Deck1/TrackName\n= /Deck1/TrackName {\"string\":\"x\"}\n");
    }
    ::fclose(answers);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
}

} // namespace
