#include "librarian/PlistReading.h"

#include <QString>
#include <QXmlStreamReader>

namespace librarian {

namespace {

bool readPlistElement(QXmlStreamReader& reader, const char* name, QString& text)
{
    if (!reader.readNextStartElement())
        return false;
    if (reader.name() != QLatin1String(name))
        return false;
    text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return true;
}

} // namespace

bool readPlistKey(QXmlStreamReader& reader, QString& text)
{
    return readPlistElement(reader, "key", text);
}

bool readPlistInteger(QXmlStreamReader& reader, QString& text)
{
    return readPlistElement(reader, "integer", text);
}

bool readPlistString(QXmlStreamReader& reader, QString& text)
{
    return readPlistElement(reader, "string", text);
}

} // namespace librarian
