// Classification of MIDI messages, their passage through Qt's meta-type system, the match of a
// System Exclusive reply against a response pattern and the two hexadecimal text forms.
#include "devices/zulMidiMessage.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <vector>

namespace {

struct ClassificationCase
{
    const char* name;
    std::vector<unsigned char> bytes;
    bool sysEx;
    bool noteOn;
    bool noteOff;
    bool controlChange;
    bool polyPressure;
    int channel;
};

TEST(MidiMessageTest, ClassifiesByStatusByte)
{
    const ClassificationCase cases[] = {
        {"empty", {}, false, false, false, false, false, 0},
        {"note on", {0x93, 0x3C, 0x64}, false, true, false, false, false, 3},
        {"note on velocity 0", {0x9F, 0x3C, 0x00}, false, false, true, false, false, 15},
        {"note on without velocity", {0x91, 0x3C}, false, false, false, false, false, 1},
        {"note off", {0x82, 0x3C, 0x40}, false, false, true, false, false, 2},
        {"control change", {0xB4, 0x07, 0x7F}, false, false, false, true, false, 4},
        {"poly pressure", {0xA5, 0x3C, 0x10}, false, false, false, false, true, 5},
        {"program change", {0xC6, 0x01}, false, false, false, false, false, 6},
        {"system exclusive",
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
         true,
         false,
         false,
         false,
         false,
         0},
        {"clock", {0xF8}, false, false, false, false, false, 8},
    };
    for (const ClassificationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const zulMidiMessage message(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(message.bytes, c.bytes);
        EXPECT_EQ(message.timestamp, 0.0);
        EXPECT_EQ(message.data() == nullptr, c.bytes.empty());
        EXPECT_EQ(message.isSysEx(), c.sysEx);
        EXPECT_EQ(message.isNoteOn(), c.noteOn);
        EXPECT_EQ(message.isNoteOff(), c.noteOff);
        EXPECT_EQ(message.isControlChange(), c.controlChange);
        EXPECT_EQ(message.isPolyPressure(), c.polyPressure);
        EXPECT_EQ(message.channel(), c.channel);
    }
}

TEST(MidiMessageTest, TravelsThroughQVariantUnderItsName)
{
    const int id = zulMidiMessage::registerMetaType();
    EXPECT_EQ(zulMidiMessage::registerMetaType(), id);
    EXPECT_EQ(QMetaType::type("zulMidiMessage"), id);

    const unsigned char bytes[] = {0x90, 0x40, 0x7F};
    zulMidiMessage message(bytes, sizeof(bytes));
    message.timestamp = 12.5;
    const QVariant variant = QVariant::fromValue(message);
    ASSERT_EQ(variant.userType(), id);
    const zulMidiMessage copy = variant.value<zulMidiMessage>();
    EXPECT_EQ(copy.bytes, message.bytes);
    EXPECT_EQ(copy.timestamp, 12.5);
}

struct PatternCase
{
    const char* pattern;
    std::vector<unsigned char> message;
    bool matches;
};

TEST(MidiMessageTest, MatchesResponsePatterns)
{
    const std::vector<unsigned char> reply = {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x12, 0xF7};
    const PatternCase cases[] = {
        {"7E ?? 06 02", reply, true},
        {"7E ?? 06 02", {0xF0, 0x7E, 0x10, 0x06, 0x03, 0xF7}, false},
        // Longer than the message minus its two framing bytes.
        {"7E 7F 06 02 00 01", {0xF0, 0x7E, 0x7F, 0x06, 0xF7}, false},
        {"7E ?? 06 02", {0xF0, 0x7E, 0x00, 0x06, 0x02, 0xF7}, true},
        {"7E ?? 06 02", {0xF0, 0x7E, 0x00, 0x06, 0x02}, false},
        {"0x7e 0X10 06", reply, true},
        // FF and a token whose low byte is FF match any byte, like ??.
        {"7E FF 06", reply, true},
        {"7E 1FF 06", reply, true},
        // A token beyond 16 bits, a word and an empty pattern match nothing.
        {"7E 10006 06", reply, false},
        {"7E zz 06", reply, false},
        {"", reply, false},
        {"   ", reply, false},
        // White space at the end is ignored.
        {"7E ?? 06 02 \t\n", reply, true},
        {"7E", {0x90, 0x7E, 0x10, 0xF7}, false},
        {"7E", {0xF0}, false},
        {"7E", {}, false},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        zulMidiMessage message;
        message.bytes = c.message;
        EXPECT_EQ(message.matchesPattern(c.pattern), c.matches);
    }
}

TEST(MidiMessageTest, ThreeByteConstructorBuildsAChannelMessage)
{
    const zulMidiMessage message(0xB3, 7, 100);
    EXPECT_EQ(message.bytes, (std::vector<unsigned char>{0xB3, 0x07, 0x64}));
    EXPECT_EQ(message.timestamp, 0.0);
}

TEST(MidiMessageTest, HexTextOfBytes)
{
    EXPECT_EQ(toHexString(std::vector<unsigned char>{0x05}), "0x05 ");
    EXPECT_EQ(toHexString(std::vector<unsigned char>{0xAB}), "0xab ");
    EXPECT_EQ(toHexString(std::vector<unsigned char>{0xF0, 0x7E, 0x05}), "0xf0 0x7e 0x05 ");
    EXPECT_EQ(toHexString(std::vector<unsigned char>{}), "");
}

struct SysExCase
{
    const char* text;
    std::vector<unsigned char> bytes;
};

TEST(MidiMessageTest, SysExFromHexText)
{
    const SysExCase cases[] = {
        {"7E 7F 06 01", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
        {"F0 7E 7F 06 01 F7 ", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
        {"F0 7E 7F 06 01", {0xF0, 0x7E, 0x7F, 0x06, 0x01}},
        {"7E 7F 06 01 F7", {0x7E, 0x7F, 0x06, 0x01, 0xF7}},
        {"90 3C 7F", {0xF0, 0x90, 0x3C, 0x7F, 0xF7}},
        {"0x7e 0x05", {0xF0, 0x7E, 0x05, 0xF7}},
        {"1FF", {0xF0, 0xFF, 0xF7}},
        {"", {0xF0, 0xF7}},
        {"zz", {0xF0, 0xF7}},
        {"7E zz", {0xF0, 0xF7}},
        {"F0", {0xF0, 0xF7}},
        {"F7", {0xF0, 0xF7}},
    };
    for (const SysExCase& c : cases) {
        SCOPED_TRACE(c.text);
        const zulMidiMessage message = sysExFromHexString(c.text);
        EXPECT_EQ(message.bytes, c.bytes);
        EXPECT_EQ(message.timestamp, 0.0);
    }
}

} // namespace
