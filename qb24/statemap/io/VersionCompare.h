// Comparison of dotted version texts ("1.10.2"), as state files and other saved data record them.
// Pure function, any thread.
#pragma once

class QString;

// 0 when a and b are the same text. Otherwise both are split at "." (empty parts kept), each part
// read as a decimal integer (0 when it is not one) and the shorter list padded with zeros; at the
// first differing part the result is 1 when a is lower and -1 when a is higher; 0 when all match.
int compareVersionStrings(const QString& a, const QString& b);
