// ForeignXml: the check of another program's XML library file before anything of it is used:
// the whole file must be well-formed and must not declare entities (whose expansion could blow
// up or reach outside the file). Gives one line naming the reason. Plain function; any thread.
#pragma once

#include <QString>

class ForeignXml
{
public:
    // True when `path` is a readable, well-formed XML document without entity declarations;
    // otherwise false with `error` set to the reason.
    static bool check(const QString& path, QString& error);
};
