// NXRESULT, the framework's result code: negative is failure, 0 or positive is success (an
// operation that counts returns the count or index). Plain values, usable on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace NX {

typedef int32_t NXRESULT;

constexpr NXRESULT NX_OK = 0;
constexpr NXRESULT NX_E_NOT_IMPLEMENTED = static_cast<NXRESULT>(0x80000001u);
constexpr NXRESULT NX_E_OUT_OF_MEMORY = static_cast<NXRESULT>(0x80000002u);
constexpr NXRESULT NX_E_OUT_OF_RANGE = static_cast<NXRESULT>(0x80000003u);
// The same code where an argument, not an index, is refused.
constexpr NXRESULT NX_E_INVALIDARG = NX_E_OUT_OF_RANGE;
constexpr NXRESULT NX_E_NOT_AVAILABLE = static_cast<NXRESULT>(0x80000004u);
constexpr NXRESULT NX_E_FAIL = static_cast<NXRESULT>(0x80000008u);

inline bool NX_FAILED(NXRESULT r)
{
    return r < 0;
}

inline bool NX_SUCCEEDED(NXRESULT r)
{
    return r >= 0;
}

// "NXRESULT = " and the code as an unsigned 32-bit number in lower-case hexadecimal without
// leading zeros ("NXRESULT = 80000008", "NXRESULT = 0").
std::string FormatResultCode(NXRESULT result);

} // namespace NX
