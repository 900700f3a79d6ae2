// Text helpers of the parameter types: printf-style printing and number reading in the C locale
// (whatever locale the application set), format checks and the removal of the sign of zero.
// Pure functions; any thread, no allocation.
#pragma once

namespace yqText {

// snprintf of one double (or one int) with `format` in the C locale into buffer (size > 0);
// returns the length written (cut to size - 1), 0 on error.
int printDouble(char* buffer, int size, const char* format, double value);
int printInt(char* buffer, int size, const char* format, int value);
// Copies text (null counts as empty), cut to size - 1; returns the length.
int copy(char* buffer, int size, const char* text);
// Reads a floating-point number at the start of text (blanks skipped) in the C locale; false
// when nothing could be read.
bool readDouble(const char* text, double& out);
// Reads a decimal integer at the start of text (blanks skipped); false when nothing was read.
bool readInt(const char* text, long& out);
// "-0.0" -> "0.0", "+0" -> "0", "-" -> "": a leading sign followed by "0" and no digit 1 to 9.
void removeSignOfZero(char* text);

// Whether `format` holds at most one conversion and that one is among `conversions` (plain text
// and "%%" are always fine; no "*" widths). allowLong admits the "l" length modifier.
bool isSafeFormat(const char* format, const char* conversions, bool allowLong);
// Conversions a printed float may use, and those a printed int may use.
constexpr const char* kFloatConversions = "fFeEgGaA";
constexpr const char* kIntConversions = "diouxXc";

} // namespace yqText
