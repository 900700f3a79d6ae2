// Adapts a zulFile to TagLib's stream interface, so that tags of local, cached and network files
// are read and written through the program's file layer. Writes are ignored unless the file is
// open for writing. Used by one thread at a time (the TagLib file reference that owns it).
#pragma once

#include "network/files/zulFile.h"

#include <taglib/tiostream.h>

class zulFileIOStream : public TagLib::IOStream
{
public:
    explicit zulFileIOStream(zul::refptr<zulFile> file);
    ~zulFileIOStream() override;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    // Writes data at start in place of replace bytes, moving the rest of the file as needed.
    void insert(const TagLib::ByteVector& data, unsigned long start = 0,
                unsigned long replace = 0) override;
    // Removes length bytes at start, moving the rest of the file towards its start.
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    zul::refptr<zulFile> m_file;
};
