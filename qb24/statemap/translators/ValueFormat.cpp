#include "statemap/translators/ValueFormat.h"

#include <QtCore/QLocale>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

enum class Conversion { None, Floating, Integer, Invalid };

// Walks the format once; reports the kind of its single conversion (None when it has none).
Conversion scan(const QByteArray& format)
{
    const char* p = format.constData();
    const char* end = p + format.size();
    Conversion found = Conversion::None;
    while (p < end) {
        if (*p == '\0')
            return Conversion::Invalid; // embedded zero byte: the rest would be cut silently
        if (*p != '%') {
            ++p;
            continue;
        }
        ++p;
        if (p < end && *p == '%') {
            ++p;
            continue;
        }
        if (found != Conversion::None)
            return Conversion::Invalid; // a second conversion
        while (p < end && std::strchr("-+ #0", *p) && *p != '\0')
            ++p;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
        if (digits > 2)
            return Conversion::Invalid;
        if (p < end && *p == '.') {
            ++p;
            digits = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                ++p;
                ++digits;
            }
            if (digits > 2)
                return Conversion::Invalid;
        }
        bool longModifier = false;
        if (p < end && *p == 'l') {
            longModifier = true;
            ++p;
        }
        if (p >= end)
            return Conversion::Invalid;
        const char c = *p++;
        if (std::strchr("fFeEgG", c) && c != '\0')
            found = Conversion::Floating;
        else if ((c == 'd' || c == 'i') && !longModifier)
            found = Conversion::Integer;
        else
            return Conversion::Invalid;
    }
    return found;
}

} // namespace

bool ValueFormat::isUsable(const QByteArray& format)
{
    return format.size() <= kMaxLength && scan(format) != Conversion::Invalid;
}

QString ValueFormat::print(const QByteArray& format, double number)
{
    if (format.isEmpty() || format.size() > kMaxLength)
        return QString();
    switch (scan(format)) {
    case Conversion::None: // literal text: the unused argument is harmless
    case Conversion::Floating: return QString::asprintf(format.constData(), number);
    case Conversion::Integer: {
        double rounded = std::isnan(number) ? 0.0 : std::floor(number + 0.5);
        if (rounded > INT_MAX)
            rounded = INT_MAX;
        if (rounded < INT_MIN)
            rounded = INT_MIN;
        return QString::asprintf(format.constData(), static_cast<int>(rounded));
    }
    case Conversion::Invalid: break;
    }
    return QString();
}

QString ValueFormat::localizeDecimalPoint(QString text)
{
    const QChar point = QLocale().decimalPoint();
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    return text;
}
