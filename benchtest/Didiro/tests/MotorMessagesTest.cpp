// The motor protocol's messages and the motor test's command lists.
#include "Didiro/QB24MotorMidiProtocol.h"
#include "Didiro/QB24MotorTest.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

namespace motor_messages_test {

typedef std::vector<std::vector<int>> Bytes;

Bytes BytesOf(const NX::Array<NX::MidiMessage>& messages)
{
    Bytes bytes;
    for (int i = 0; i < messages.GetCount(); ++i) {
        std::vector<int> message;
        for (int b = 0; b < messages[i].GetCount(); ++b)
            message.push_back(messages[i].GetByte(b));
        bytes.push_back(message);
    }
    return bytes;
}

TEST(MotorMessages, StartListForBackward33)
{
    EXPECT_EQ(BytesOf(NX::LQB24MotorTest::CreateStartMessages(1, 0)), (Bytes{{0xB0, 70, 1},
                                                                             {0xB0, 69, 0},
                                                                             {0xB0, 105, 63},
                                                                             {0xB0, 73, 127},
                                                                             {0xB0, 106, 63},
                                                                             {0xB0, 74, 127},
                                                                             {0xB0, 65, 0}}));
    EXPECT_EQ(BytesOf(NX::LQB24MotorTest::CreateStopMessages()), (Bytes{{0xB0, 66, 0}}));
}

TEST(MotorMessages, ScaledValuesTable)
{
    const struct
    {
        double x;
        int high;
        int low;
    } cases[] = {{1.0, 63, 127},  {0.5, 31, 127},  {0.0, 0, 0},      {-1.0, 0, 0},
                 {2.0, 127, 126}, {3.0, 127, 127}, {1e300, 127, 127}};
    for (const auto& c : cases) {
        EXPECT_EQ(BytesOf(QB24MotorMidiProtocol::Setting1Messages(c.x)),
                  (Bytes{{0xB0, 105, c.high}, {0xB0, 73, c.low}}))
            << c.x;
        EXPECT_EQ(BytesOf(QB24MotorMidiProtocol::Setting2Messages(c.x)),
                  (Bytes{{0xB0, 106, c.high}, {0xB0, 74, c.low}}))
            << c.x;
    }
}

TEST(MotorMessages, BadDirectionOrSpeedGivesAnEmptyMessageAndStillSevenEntries)
{
    nxtest::AssertionCapture assertions;
    const NX::Array<NX::MidiMessage> start = NX::LQB24MotorTest::CreateStartMessages(2, 3);
    EXPECT_EQ(start.GetCount(), 7);
    EXPECT_EQ(start[0].GetCount(), 0);
    EXPECT_EQ(start[1].GetCount(), 0);
    EXPECT_EQ(assertions.Count("QB24MotorMidiProtocol", 56), 1);
    EXPECT_EQ(assertions.Count("QB24MotorMidiProtocol", 43), 1);
}

} // namespace motor_messages_test
