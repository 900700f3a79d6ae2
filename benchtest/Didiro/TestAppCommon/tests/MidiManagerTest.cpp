// The default MIDI port table, distinct inquiry values and port lookup; the test payloads as
// wrapped notification payloads.
#include "Didiro/TestAppCommon/MidiManager.h"
#include "Didiro/TestAppCommon/ParamValues.h"
#include "Didiro/TestAppCommon/TestCompletedPayload.h"
#include "Didiro/TestAppCommon/TestLogChangedPayload.h"
#include "Didiro/TestAppCommon/TestStartedPayload.h"
#include "ObjectBase/Wrapper.h"
#include "TestSupport/NXTestSupport.h"
#include "UI/WM55Common/RemotePlaterControlMessageReceivedNotificationData.h"

#include <gtest/gtest.h>

namespace midi_manager_test {

TEST(MidiPorts, DefaultTableHasTheControlSurface)
{
    const NX::Array<NX::MidiPortProperties> table = NX::LMidiManager::CreateDefaultPortTable();
    ASSERT_EQ(table.GetCount(), 1);
    const NX::MidiPortProperties& p = table[0];
    EXPECT_EQ(p.functionID, 0);
    EXPECT_EQ(p.functionIndex, 0);
    ASSERT_EQ(p.manufacturerID.GetCount(), 3);
    EXPECT_EQ(p.manufacturerID[1], 0x22);
    EXPECT_EQ(p.manufacturerID[2], 0x7A);
    EXPECT_EQ(p.productID, 0x0A);
    EXPECT_EQ(p.deviceID, 0);
    EXPECT_EQ(p.inquiryDeviceID, 0);
    EXPECT_STREQ(p.inputPortName.GetString(), "RK7300V Kestra Controller");
    EXPECT_STREQ(p.outputPortName.GetString(), "RK7300V Kestra Controller");
    EXPECT_EQ(p.rgbLedCommand, -1);
    const NX::MidiPortProperties fresh;
    EXPECT_EQ(fresh.functionID, -1);
    EXPECT_EQ(fresh.productID, -1);
    EXPECT_TRUE(fresh.inputPortName.IsEmpty());
}

TEST(MidiPorts, DistinctInquiryValuesAndLookup)
{
    NX::RCPtr<NX::LMidiManager> manager(new NX::LMidiManager);
    EXPECT_EQ(manager->GetDistinctInquiryValues().GetCount(), 0);
    NX::Array<NX::MidiPortProperties> table;
    for (int value : {0, 5, 0, 3}) {
        NX::MidiPortProperties p;
        p.functionID = table.GetCount();
        p.inquiryDeviceID = static_cast<int8_t>(value);
        table.Add(p);
    }
    manager->SetRequiredPorts(table);
    const NX::Array<signed char> values = manager->GetDistinctInquiryValues();
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 5);
    EXPECT_EQ(values[2], 3);
    NX::MidiPortProperties found;
    EXPECT_EQ(manager->GetMidiPortProperties(1, 0, found), NX::NX_OK);
    EXPECT_EQ(found.inquiryDeviceID, 5);
    found.functionID = 77;
    EXPECT_EQ(manager->GetMidiPortProperties(9, 0, found), NX::NX_E_FAIL);
    EXPECT_EQ(found.functionID, 77);
}

TEST(TestPayloads, TravelWrappedAndCopyTheirRecords)
{
    NX::TestCompletedPayload completed;
    completed.testId = "TID_MOTOR_FORWARD_33_RPM";
    completed.result = 2;
    NX::RCPtr<NX::LRefCountedObject> payload(new NX::LWrapper<NX::TestCompletedPayload>(completed));
    auto* back = dynamic_cast<NX::LWrapper<NX::TestCompletedPayload>*>(payload.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->testId.GetString(), "TID_MOTOR_FORWARD_33_RPM");
    EXPECT_EQ(back->result, 2);
    EXPECT_EQ(dynamic_cast<NX::LWrapper<NX::TestStartedPayload>*>(payload.Get()), nullptr);
    NX::RCPtr<NX::LWrapper<NX::TestLogChangedPayload>> log(
        new NX::LWrapper<NX::TestLogChangedPayload>);
    EXPECT_TRUE(log->testId.IsEmpty());
    NX::RCPtr<NX::LWrapper<NX::RemotePlaterControlMessageReceivedNotificationData>> remote(
        new NX::LWrapper<NX::RemotePlaterControlMessageReceivedNotificationData>);
    EXPECT_FALSE(remote->startMessageReceived);
    NX::ParamValues values;
    values.SetInt32(4);
    NX::RCPtr<NX::LWrapper<NX::ParamValues>> wrapped(new NX::LWrapper<NX::ParamValues>(values));
    EXPECT_EQ(wrapped->GetInt32(), 4);
}

} // namespace midi_manager_test
