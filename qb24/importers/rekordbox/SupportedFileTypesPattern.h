// SupportedFileTypesPattern: the regular expression by which an importer of another program's
// library keeps only the tracks whose files the player can play ("/Client/SupportedFileTypes").
// Plain function; any thread.
#pragma once

#include <QRegExp>
#include <QStringList>

class SupportedFileTypesPattern
{
public:
    // "(" + ".*<extension>$" per extension (each "." escaped) joined by "|" + ")?$", ignoring
    // letter case; ".*" for an empty list. Test a whole path with QRegExp::exactMatch.
    static QRegExp regExp(const QStringList& extensions);
};
