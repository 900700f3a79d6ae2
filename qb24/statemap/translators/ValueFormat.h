// Checked printf-style formatting of one number for the display texts of the continuous
// translators. A format is usable when it holds at most one conversion, and that conversion is a
// plain numeric one (floating point, or d/i printed from the rounded value). Pure functions; any
// thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class ValueFormat
{
public:
    // Longest format text (in UTF-8 bytes) that a normalized-float payload can hold.
    static constexpr int kMaxLength = 31;

    // True when the format may be handed to the formatter: at most kMaxLength bytes, literal text,
    // "%%" escapes and at most one conversion of the form %[flags][width][.precision][l]c with c
    // one of f F e E g G (or d i without the 'l'), width and precision at most two digits.
    static bool isUsable(const QByteArray& format);

    // The number printed with the format in the C locale; an empty text when the format is empty
    // or not usable.
    static QString print(const QByteArray& format, double number);

    // Replaces every decimal point of the C locale ('.') by the decimal point of the default
    // locale.
    static QString localizeDecimalPoint(QString text);
};
