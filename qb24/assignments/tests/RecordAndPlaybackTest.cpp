// MIDI recording and playback through a real file: a recording plays back in order and loops, and
// damaged files end playback with a warning instead of spinning or allocating their byte counts.
#include "assignments/midi/RecordAndPlayback.h"
#include "devices/zulDeviceCallback.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QDataStream>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <mutex>

using zulAssignments::Midi::RecordAndPlayback;

namespace {

using Bytes = std::vector<unsigned char>;

class Collector : public zulDeviceCallback
{
public:
    void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}
    void midiReceived(zulDevice*, int count, const zulMidiMessage* messages) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < count; ++i)
            m_messages.push_back(messages[i].bytes);
    }
    std::vector<Bytes> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_messages;
};

QByteArray recordsOf(const std::vector<std::pair<qint64, Bytes>>& records)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (const auto& record : records) {
        out << record.first;
        out.writeBytes(reinterpret_cast<const char*>(record.second.data()),
                       static_cast<uint>(record.second.size()));
    }
    return data;
}

} // namespace

TEST(MidiRecording, ARecordingPlaysBackInOrderAndLoops)
{
    qbtest::TempDir dir;
    Collector collector;
    RecordAndPlayback recorder(&collector, dir.filePath("midi.rec"));
    ASSERT_TRUE(recorder.startRecording());
    const Bytes a{0x90, 0x01, 0x7F}, b{0x80, 0x01, 0x00}, c{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    const zulMidiMessage messages[] = {zulMidiMessage(a.data(), a.size()),
                                       zulMidiMessage(b.data(), b.size()),
                                       zulMidiMessage(c.data(), c.size())};
    recorder.record(3, messages);
    EXPECT_FALSE(recorder.startPlayback()); // not while recording
    recorder.stop();

    ASSERT_TRUE(recorder.startPlayback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return collector.messages().size() >= 6; }, 20000));
    recorder.stop();
    const auto played = collector.messages();
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(played[i], (i % 3 == 0 ? a : i % 3 == 1 ? b : c)) << i;
    EXPECT_EQ(recorder.state(), RecordAndPlayback::Stopped);
}

TEST(MidiRecording, DamagedRecordingsEndPlaybackWithAWarning)
{
    const QByteArray good = recordsOf({{0, {0x90, 0x02, 0x7F}}});
    QByteArray hugeCount;
    {
        QDataStream out(&hugeCount, QIODevice::WriteOnly);
        out << qint64(0) << quint32(0xFFFFFFF0u);
    }
    const struct
    {
        const char* name;
        QByteArray content;
        std::size_t delivered;
    } cases[] = {
        {"empty", QByteArray(), 0},
        {"only empty records", recordsOf({{0, {}}, {5, {}}}), 0},
        {"a byte count of 4 GB", hugeCount, 0},
        {"a byte count beyond the end", good + hugeCount.left(10) + QByteArray(2, '\0'), 1},
        {"a header cut short", good + QByteArray(5, '\0'), 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        qbtest::TempDir dir;
        ASSERT_TRUE(dir.writeFile("midi.rec", test.content));
        qbtest::LogCapture log;
        Collector collector;
        RecordAndPlayback recorder(&collector, dir.filePath("midi.rec"));
        ASSERT_TRUE(recorder.startPlayback());
        ASSERT_TRUE(recorder.wait(20000));
        EXPECT_EQ(recorder.state(), RecordAndPlayback::Stopped);
        EXPECT_EQ(collector.messages().size(), test.delivered);
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("MIDI recording")));
    }
}
