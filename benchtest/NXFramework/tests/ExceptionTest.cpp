// Result codes, exception texts and assertion reports.
#include "Include/Assert.h"
#include "Include/Exception.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

namespace exception_test {

TEST(ResultCode, FormatsAsLowerCaseHexWithoutLeadingZeros)
{
    const struct
    {
        NX::NXRESULT code;
        const char* text;
    } cases[] = {
        {NX::NX_E_FAIL, "NXRESULT = 80000008"},
        {0x1F, "NXRESULT = 1f"},
        {0, "NXRESULT = 0"},
        {NX::NX_E_OUT_OF_RANGE, "NXRESULT = 80000003"},
        {-1, "NXRESULT = ffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NX::FormatResultCode(c.code), c.text);
}

TEST(Exception, TextsOfEveryKind)
{
    struct Case
    {
        std::function<void()> thrower;
        const char* text;
    };
    const Case cases[] = {
        {[] {
             NX_THROW(std::logic_error, "Undo() not implemented for RefCountedObject",
                      "../NXFramework/Include/../ObjectBase/RefCountedObject", 155);
         },
         "Logic Error : Undo() not implemented for RefCountedObject :  : "
         "../NXFramework/Include/../ObjectBase/RefCountedObject : Line 155"},
        {[] {
             NX_THROW(std::out_of_range, "",
                      "../NXFramework/Include/../Utilities/Storage/RCPtrArray", 175);
         },
         "Out of Range :  : ../NXFramework/Include/../Utilities/Storage/RCPtrArray : Line 175"},
        {[] {
             NX_THROW(std::domain_error, "Invalid Assignment of RefCountedObject",
                      "ObjectBase/RefCountedObject", 21);
         },
         "Domain Error : Invalid Assignment of RefCountedObject :  : ObjectBase/RefCountedObject : "
         "Line 21"},
        {[] { NX_THROW(std::invalid_argument, "bad resize", "Renderer/Renderer", 7); },
         "Invalid Argument : bad resize :  : Renderer/Renderer : Line 7"},
        {[] {
             const void* p = nullptr;
             NX_THROW_IF_NULL(p, "Control descriptor is null",
                              "../NXFramework/Include/../Application/ApplicationBaseJuce", 915);
         },
         "Runtime Error : Null Pointer : Control descriptor is null :  : "
         "../NXFramework/Include/../Application/ApplicationBaseJuce : Line 915"},
        {[] { NX_THROW_IF_FAILED(NX::NX_E_FAIL, "System/ClipBoard", 41); },
         "Failed Result : NXRESULT = 80000008 :  : System/ClipBoard : Line 41"},
    };
    for (const Case& c : cases) {
        try {
            c.thrower();
            ADD_FAILURE() << "nothing thrown for " << c.text;
        } catch (const NX::ExceptionBase& e) {
            EXPECT_STREQ(e.What(), c.text);
        }
    }
}

TEST(Exception, CaughtAsStandardKindAsExceptionAndAsExceptionBase)
{
    const char* expected = "Out of Range :  : x : Line 1";
    try {
        NX_THROW(std::out_of_range, "", "x", 1);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), expected);
    }
    try {
        NX_THROW(std::out_of_range, "", "x", 1);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), expected);
    }
    try {
        NX_THROW(std::out_of_range, "", "x", 1);
    } catch (const NX::ExceptionBase& e) {
        EXPECT_STREQ(e.What(), expected);
    }
    try {
        NX_THROW_IF_FAILED(NX::NX_E_OUT_OF_RANGE, "y", 2);
    } catch (const NX::FailedResultException& e) {
        EXPECT_STREQ(e.what(), "Failed Result : NXRESULT = 80000003 :  : y : Line 2");
    }
    EXPECT_NO_THROW(NX_THROW_IF_FAILED(1, "y", 3));
}

NX::NXRESULT AssertThenFail()
{
    NX_ASSERT(false, "ObjectBase/RefCountedObject", 217);
    return NX::NX_E_FAIL;
}

TEST(Assertion, ReportsFileNameAndLineAndGoesOn)
{
    nxtest::AssertionCapture capture;
    EXPECT_EQ(AssertThenFail(), NX::NX_E_FAIL);
    NX_ASSERT(true, "Never/Reported", 1);
    EXPECT_EQ(capture.Lines(),
              std::vector<std::string>{"JUCE Assertion failure in RefCountedObject:217"});
}

} // namespace exception_test
