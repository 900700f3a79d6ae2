// The framework tests' main: JUCE's message manager on the main thread (GUI tests run its loop),
// the framework's assertion lines caught by a juce::Logger.
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    nxtest::InstallTestLogger();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger(nullptr);
    return result;
}
