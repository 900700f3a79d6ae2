// Root of the file reader family. No data; a reader object is used by one thread at a time.
#pragma once

class zulFormatReader
{
public:
    virtual ~zulFormatReader() = default;
};
