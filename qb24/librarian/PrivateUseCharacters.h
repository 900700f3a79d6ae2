// The private-use substitution of characters that FAT, exFAT, NTFS and SMB names cannot hold:
// the control characters 1..31 and " * : < > ? \ | become U+F001..U+F027 (UTF-8 EF 80 xx), and
// a blank or full stop at the end of a path element becomes U+F028 or U+F029. encode substitutes
// them for file access, normalize restores them for display and database use. The character map
// is built on first use and read-only afterwards; both operations are pure. Any thread.
#pragma once

#include <QString>

#include <string>

namespace librarian {

// Replaces every private-use sequence EF 80 xx of the map (and EF 80 A8, EF 80 A9 wherever they
// stand) by the character it stands for; other bytes, other private-use characters and a
// sequence cut short by the end of the text stay.
std::string normalizePrivateUseCharacters(const std::string& text);
// The same over the UTF-8 form of the text.
QString normalizePrivateUseCharacters(const QString& text);

// Substitutes element by element (elements separated by "/"): empty elements, "." and "..", and
// a first non-empty element ending in ":" (a scheme or drive prefix) stay; in every other element
// each mapped character becomes its private-use sequence, then a final blank or full stop becomes
// EF 80 A8 or EF 80 A9. A trailing "/" is kept; the empty text is returned unchanged.
std::string encodePrivateUseCharacters(const std::string& path);

} // namespace librarian
