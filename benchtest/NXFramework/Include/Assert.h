// The framework's failed-check report: the source unit and line go to JUCE's assertion logging
// ("JUCE Assertion failure in " + the unit's last path component + ":" + line), written to the
// current juce::Logger. Execution goes on after a report. Any thread may report.
#pragma once

namespace NX {

// Reports a failed check of the given source unit (a path such as "ObjectBase/RefCountedObject")
// and line.
void ReportAssertion(const char* unit, int line) noexcept;

} // namespace NX

// NX_ASSERT(condition, unit, line): reports unit and line when the condition is false. The unit
// and line are the ones under which the framework's logs are matched, given at each check.
#define NX_ASSERT(condition, unit, line)                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::NX::ReportAssertion(unit, line);                                                     \
    } while (false)

// The prefix with which header-defined framework code names its header in reports and texts.
#define NX_HEADER_PATH "../NXFramework/Include/../"
