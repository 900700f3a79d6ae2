// Readers of the elements of an iTunes library property list: the next element as a key, an
// integer or a string. Stateless; run on the importer's thread with its stream reader.
#pragma once

class QString;
class QXmlStreamReader;

namespace librarian {

// Moves to the next start element; when it is a "key" ("integer", "string") element its text
// goes to `text` and the answer is true. Otherwise false, `text` untouched and the reader left
// on that element (or at the end).
bool readPlistKey(QXmlStreamReader& reader, QString& text);
bool readPlistInteger(QXmlStreamReader& reader, QString& text);
bool readPlistString(QXmlStreamReader& reader, QString& text);

} // namespace librarian
