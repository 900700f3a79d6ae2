#include "Include/NXResult.h"

namespace NX {

std::string FormatResultCode(NXRESULT result)
{
    static const char digits[] = "0123456789abcdef";
    uint32_t value = static_cast<uint32_t>(result);
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text("NXRESULT = ");
    while (count > 0)
        text += reversed[--count];
    return text;
}

} // namespace NX
