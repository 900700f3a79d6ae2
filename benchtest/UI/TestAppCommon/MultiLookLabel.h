// LMultiLookLabel: a label that shows exactly one of its skin looks at a time; the look index is
// its message (a test state, an arrow, an LED). LTestStatusMultiLookLabel chooses its look from a
// test status; LFixedTestStatusMultiLookLabel<Tag> maps the status by the table of its tag
// (untested 0, failed 1, passed 2, testing and inconclusive 3). Message thread.
#pragma once

#include "Controls/Label.h"
#include "Include/Assert.h"

#include <cstdint>

namespace NX {

class LMultiLookLabel : public LLabel
{
public:
    LMultiLookLabel(const RCPtr<LControl>& parent, const String& name) : LLabel(parent, name) {}
    ~LMultiLookLabel() override = default;

    // True for every index up to 4, negative ones included.
    virtual bool IsLookIndexValid(int32_t index) const { return index <= 4; }
};

class LTestStatusMultiLookLabel : public LMultiLookLabel
{
public:
    LTestStatusMultiLookLabel(const RCPtr<LControl>& parent, const String& name)
        : LMultiLookLabel(parent, name)
    {}
    ~LTestStatusMultiLookLabel() override = default;

    // The look of a test status (0 untested, 1 failed, 2 passed, 3 testing, 4 inconclusive).
    virtual int32_t GetLookForStatus(int32_t status) const = 0;
    // Shows the look of the status alone; a look the label lacks leaves the shown one.
    void SetStatus(int32_t status) { ActivateLook(GetLookForStatus(status)); }
};

struct GenericTestStatusLabelTag
{};

template <class Tag>
struct TestStatusMultiLookLabelTraits;

template <>
struct TestStatusMultiLookLabelTraits<GenericTestStatusLabelTag>
{
    // Another status is reported and shows look 0.
    static int32_t GetLook(int32_t status)
    {
        static const int32_t looks[] = {0, 1, 2, 3, 3};
        if (status < 0 || status > 4) {
            ReportAssertion("UI/TestAppCommon/TestStatusMultiLookLabelTraits", 46);
            return 0;
        }
        return looks[status];
    }
};

template <class Tag>
class LFixedTestStatusMultiLookLabel : public LTestStatusMultiLookLabel
{
public:
    LFixedTestStatusMultiLookLabel(const RCPtr<LControl>& parent, const String& name)
        : LTestStatusMultiLookLabel(parent, name)
    {}
    ~LFixedTestStatusMultiLookLabel() override = default;

    int32_t GetLookForStatus(int32_t status) const override
    {
        return TestStatusMultiLookLabelTraits<Tag>::GetLook(status);
    }
};

typedef LFixedTestStatusMultiLookLabel<GenericTestStatusLabelTag> LGenericTestStatusLabel;

} // namespace NX
