#include "Renderer/JUCE/JUCERenderContextInfo.h"

#include "Include/Assert.h"

namespace NX {

void LJUCERenderContextInfo::SetGraphics(juce::Graphics* graphics)
{
    if (graphics && flag)
        ReportAssertion("Renderer/JUCE/JUCERenderContextInfo", 44);
    mGraphics = graphics;
}

} // namespace NX
