// Side-chain sends, receivers and the cue mix on real buffers.
#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/SideChainSenderDsp.h"
#include "didiro/mixer/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using didirotest::StereoBlock;
using zul::refptr;
using zul::SideChainDsp;
using zul::SideChainSenderDsp;

namespace {

constexpr int kSideChainFrames = 32;

class SideChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info = didirotest::makeStream(48000.0f, kSideChainFrames);
        receiver = new SideChainDsp();
        receiver->setStreamInfo(info.get());
        sender = new SideChainSenderDsp();
        sender->setStreamInfo(info.get());
    }

    // The sender processes a block of `value` in place; returns the chain's signal afterwards.
    StereoBlock send(float value)
    {
        StereoBlock block(kSideChainFrames, value);
        sender->process(2, block.channels(), 2, block.channels(), kSideChainFrames, nullptr, 0);
        return block;
    }
    float received(int i) const { return receiver->receiveBuffer(0)->channel(0)[i]; }

    std::unique_ptr<yqStreamInfo> info;
    refptr<SideChainDsp> receiver;
    refptr<SideChainSenderDsp> sender;
};

TEST_F(SideChainTest, SenderWithoutReceiverSendsNothingAndLeavesTheSignal)
{
    sender->setTargetSendGain(1.0f);
    const StereoBlock block = send(0.5f);
    for (float v : block.left)
        EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(received(0), 0.0f);
}

TEST_F(SideChainTest, ConnectedSenderAddsACopyAtSendGainOne)
{
    sender->setReceiver(receiver.get());
    sender->setTargetSendGain(1.0f);
    // First block ramps the gain; let it arrive.
    for (int b = 0; b < 4000 && (sender->isSendRamping() || sender->sendGain() != 1.0f); ++b) {
        send(0.0f);
        receiver->receiveBuffer(0)->clear();
    }
    ASSERT_EQ(sender->sendGain(), 1.0f);
    const StereoBlock block = send(0.5f);
    for (int i = 0; i < kSideChainFrames; ++i) {
        EXPECT_EQ(block.left[size_t(i)], 0.5f);
        EXPECT_EQ(received(i), 0.5f);
    }
    send(0.25f);
    EXPECT_EQ(received(3), 0.75f); // senders add up until the receiver runs

    // Bypassed (applied and still requested): nothing is sent.
    receiver->receiveBuffer(0)->clear();
    sender->setBypassRequested(true);
    sender->setBypassed(true);
    send(0.5f);
    EXPECT_EQ(received(3), 0.0f);
}

TEST_F(SideChainTest, SendGainRampsBlockByBlock)
{
    sender->setReceiver(receiver.get());
    sender->setTargetSendGain(1.0f);
    send(1.0f);
    const float ramp = sender->rampStep(); // 32 / 48000
    EXPECT_FLOAT_EQ(ramp, 32.0f / 48000.0f);
    for (int i = 0; i < kSideChainFrames; ++i)
        ASSERT_NEAR(received(i), float(i + 1) * ramp, 1e-6f);
    const float afterFirst = float(kSideChainFrames) * ramp;
    EXPECT_NEAR(sender->sendGain(), afterFirst, 1e-6f);
    receiver->receiveBuffer(0)->clear();
    send(1.0f);
    // The second block's step comes from the remaining distance.
    const float step = (1.0f - afterFirst) * ramp;
    EXPECT_NEAR(received(0), afterFirst + step, 1e-6f);
    EXPECT_TRUE(sender->isSendRamping());
}

TEST_F(SideChainTest, ReceiverAddsWhatItReceivedAndClearsIt)
{
    StereoBlock block(kSideChainFrames, 0.25f);
    receiver->process(2, block.channels(), 2, block.channels(), kSideChainFrames, nullptr, 0);
    EXPECT_EQ(block.left[5], 0.25f);

    StereoBlock sent(kSideChainFrames, 0.5f);
    receiver->mix(2, sent.channels(), kSideChainFrames, 0);
    receiver->mix(2, sent.channels(), kSideChainFrames, 7); // no such buffer: nothing happens
    receiver->process(2, block.channels(), 2, block.channels(), kSideChainFrames, nullptr, 0);
    EXPECT_EQ(block.right[31], 0.75f);
    EXPECT_EQ(received(31), 0.0f);
}

TEST_F(SideChainTest, FadeModesLastOneBlock)
{
    struct Case
    {
        SideChainDsp::MixMode mode;
        float first;
        float last;
    };
    const float n1 = float(kSideChainFrames + 1);
    const Case cases[] = {
        {SideChainDsp::MixMode::FadeIn, 0.0f, float(kSideChainFrames - 1) / n1},
        {SideChainDsp::MixMode::FadeOut, 1.0f, 1.0f - float(kSideChainFrames - 1) / n1},
        {SideChainDsp::MixMode::PlainAdd, 1.0f, 1.0f},
    };
    StereoBlock one(kSideChainFrames, 1.0f);
    for (const Case& c : cases) {
        receiver->receiveBuffer(0)->clear();
        receiver->setMixMode(c.mode);
        receiver->mix(2, one.channels(), kSideChainFrames, 0);
        EXPECT_FLOAT_EQ(received(0), c.first);
        EXPECT_NEAR(received(kSideChainFrames - 1), c.last, 1e-6f);
        EXPECT_EQ(receiver->mixMode(), SideChainDsp::MixMode::PlainAdd);
    }
}

// Senders on different mixer threads use different receive buffers; the receiver sums them.
TEST(SideChainReceiveBuffers, SeveralBuffersAreSummed)
{
    refptr<SideChainDsp> receiver(new SideChainDsp(3));
    StereoBlock a(8, 0.5f);
    StereoBlock b(8, 0.25f);
    receiver->mix(2, a.channels(), 8, 0);
    receiver->mix(2, b.channels(), 8, 2);
    StereoBlock block(8, 0.0f);
    receiver->process(2, block.channels(), 2, block.channels(), 8, nullptr, 0);
    EXPECT_EQ(block.left[4], 0.75f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(receiver->receiveBuffer(i)->channel(1)[4], 0.0f);
}

TEST(CueMixTest, MixLawGivesTheFiveTargets)
{
    struct Case
    {
        bool split;
        float position;
        float expected[CueMix::GainCount];
    };
    const Case cases[] = {
        {false, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
        {false, 0.25f, {0.5f, 0.5f, std::sqrt(0.75f), std::sqrt(0.75f), 1.0f}},
        {false, 1.0f, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
        {true, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
        {true, 0.5f, {0.0f, 1.0f, 1.0f, 0.0f, 1.0f}},
        {true, 0.75f, {0.5f, 1.0f, 0.5f, 0.0f, 1.0f}},
        {true, 1.0f, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        refptr<CueMix> mix(new CueMix());
        mix->setSplitCue(c.split);
        mix->setMixPosition(c.position);
        mix->applyMixLaw();
        EXPECT_TRUE(mix->isRamping());
        for (int g = 0; g < CueMix::GainCount; ++g)
            EXPECT_FLOAT_EQ(mix->gainTarget(CueMix::Gain(g)), c.expected[g])
                << c.split << " " << c.position << " gain " << g;
    }
}

TEST(CueMixTest, BlendsMainAndCueAndRampsItsGains)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, 64);
    refptr<CueMix> mix(new CueMix());
    mix->setStreamInfo(info.get());
    mix->setSplitCue(true);
    mix->setMixPosition(0.5f); // cue on the left ear, main on the right
    mix->applyMixLaw();
    mix->snapGains();

    StereoBlock main(64, 0.5f);
    StereoBlock cue(64, 0.25f);
    StereoBlock out(64, 9.0f);
    mix->mix(2, cue.channels(), 64, 0);
    mix->process(2, main.channels(), 2, out.channels(), 64, nullptr, 0);
    EXPECT_EQ(out.left[10], 0.25f);
    EXPECT_EQ(out.right[10], 0.5f);
    EXPECT_EQ(mix->receiveBuffer(0)->channel(0)[10], 0.0f);

    // A mono call changes nothing at all.
    mix->mix(2, cue.channels(), 64, 0);
    out.fill(9.0f);
    mix->process(1, main.channels(), 2, out.channels(), 64, nullptr, 0);
    EXPECT_EQ(out.left[0], 9.0f);
    EXPECT_EQ(main.left[0], 0.5f);
    EXPECT_EQ(mix->receiveBuffer(0)->channel(0)[0], 0.25f);

    // One target moves over successive blocks until its step falls below 1e-6.
    mix->setGainTarget(CueMix::MainLeft, 1.0f);
    float previous = mix->gainCurrent(CueMix::MainLeft);
    int blocks = 0;
    while (mix->isRamping() && blocks < 100000) {
        mix->process(2, main.channels(), 2, out.channels(), 64, nullptr, 0);
        ASSERT_GE(mix->gainCurrent(CueMix::MainLeft), previous);
        previous = mix->gainCurrent(CueMix::MainLeft);
        ++blocks;
    }
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(mix->gainCurrent(CueMix::MainLeft), 1.0f);
    EXPECT_EQ(mix->gainCurrent(CueMix::MainRight), 1.0f);
}

} // namespace
