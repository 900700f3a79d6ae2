// Classification of MIDI messages and their passage through Qt's meta-type system.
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

} // namespace
