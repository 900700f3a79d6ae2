#include "Include/Assert.h"

#include <juce_core/juce_core.h>

namespace NX {

void ReportAssertion(const char* unit, int line) noexcept
{
    juce::logAssertion(unit, line);
}

} // namespace NX
