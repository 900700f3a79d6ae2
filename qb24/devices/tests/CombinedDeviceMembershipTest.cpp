// The membership tests of the combined audio device (supported sample rates, the fixed
// upsampling rate, supported buffer sizes) against the lists it offers, with and without an
// output device, over a JACK server with the dummy driver.
#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioDevice.h"
#include "devices/RTAudioEnumerator.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

class NoAudio : public zulDeviceCallback
{
public:
    void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}
};

class CombinedDeviceMembership : public hosttest::JackSuite
{
protected:
    void SetUp() override
    {
        JackSuite::SetUp();
        enumerator = zul::make_ref<RTAudioEnumerator>(&callback);
        combined = enumerator->combinedDevice();
    }

    NoAudio callback;
    zul::refptr<RTAudioEnumerator> enumerator;
    zul::refptr<RTAudioCombinedDevice> combined;
};

} // namespace

TEST_F(CombinedDeviceMembership, ValuesAreSupportedExactlyWhenTheirListHoldsThem)
{
    ASSERT_TRUE(combined);
    // Without an output device no rate or size is supported; the fixed rate is 96000 alone.
    EXPECT_TRUE(combined->supportedSampleRates().empty());
    for (unsigned int rate : {0u, 44100u, 48000u, 96000u})
        EXPECT_FALSE(combined->isSampleRateSupported(rate)) << rate;
    EXPECT_FALSE(combined->isBufferSizeSupported(256));
    EXPECT_EQ(combined->supportedUpsamplingRates(), std::vector<unsigned int>{96000});
    EXPECT_TRUE(combined->isUpsamplingRateSupported(96000));
    EXPECT_FALSE(combined->isUpsamplingRateSupported(48000));

    zulDevice* output = enumerator->getDefaultDevice(zulDevice::AudioOutput);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(combined->addDevice(output, 1));
    const std::vector<unsigned int> rates = combined->supportedSampleRates();
    ASSERT_FALSE(rates.empty());
    for (unsigned int rate : rates)
        EXPECT_TRUE(combined->isSampleRateSupported(rate)) << rate;
    EXPECT_FALSE(combined->isSampleRateSupported(12345));
    // 450 frames lies between 256 and 512 and is offered; 1000 is not.
    for (unsigned int frames : {32u, 48u, 64u, 128u, 256u, 450u, 512u, 1024u})
        EXPECT_TRUE(combined->isBufferSizeSupported(frames)) << frames;
    for (unsigned int frames : {0u, 16u, 1000u, 2048u})
        EXPECT_FALSE(combined->isBufferSizeSupported(frames)) << frames;
    EXPECT_TRUE(combined->isUpsamplingRateSupported(96000));
    EXPECT_FALSE(
        combined->isUpsamplingRateSupported(rates.front() == 96000 ? 48000 : rates.front()));
}
