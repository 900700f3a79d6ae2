#include "dsp/framework/ParameterText.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace yqText {
namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Switches the calling thread to the C locale while it exists.
class CLocaleScope
{
public:
    CLocaleScope() : m_previous(cLocale() ? uselocale(cLocale()) : locale_t(nullptr)) {}
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

int finish(char* buffer, int size, int n)
{
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n < size ? n : size - 1;
}

} // namespace

int printDouble(char* buffer, int size, const char* format, double value)
{
    if (!buffer || size <= 0)
        return 0;
    if (!format) {
        buffer[0] = '\0';
        return 0;
    }
    CLocaleScope scope;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, size_t(size), format, value);
#pragma GCC diagnostic pop
    return finish(buffer, size, n);
}

int printInt(char* buffer, int size, const char* format, int value)
{
    if (!buffer || size <= 0)
        return 0;
    if (!format) {
        buffer[0] = '\0';
        return 0;
    }
    CLocaleScope scope;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, size_t(size), format, value);
#pragma GCC diagnostic pop
    return finish(buffer, size, n);
}

int copy(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0)
        return 0;
    const size_t len = text ? std::strlen(text) : 0;
    const size_t n = len < size_t(size) ? len : size_t(size) - 1;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return int(n);
}

bool readDouble(const char* text, double& out)
{
    if (!text)
        return false;
    CLocaleScope scope;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return false;
    out = v;
    return true;
}

bool readInt(const char* text, long& out)
{
    if (!text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    out = v;
    return true;
}

void removeSignOfZero(char* text)
{
    if (!text || (text[0] != '+' && text[0] != '-'))
        return;
    if (text[1] == '\0') {
        text[0] = '\0';
        return;
    }
    if (text[1] != '0')
        return;
    for (const char* p = text + 1; *p; ++p) {
        if (*p >= '1' && *p <= '9')
            return;
    }
    std::memmove(text, text + 1, std::strlen(text));
}

bool isSafeFormat(const char* format, const char* conversions, bool allowLong)
{
    if (!format)
        return true;
    int count = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (allowLong && *p == 'l')
            ++p;
        if (!*p || !std::strchr(conversions, *p))
            return false;
        if (++count > 1)
            return false;
    }
    return true;
}

} // namespace yqText
