#include "didiro/readers/zulFileIOStream.h"

#include <algorithm>

namespace {

constexpr unsigned long kBufferSize = 8192;

} // namespace

zulFileIOStream::zulFileIOStream(zul::refptr<zulFile> file) : m_file(std::move(file)) {}

zulFileIOStream::~zulFileIOStream() = default;

TagLib::FileName zulFileIOStream::name() const
{
    return m_file ? m_file->path() : "";
}

TagLib::ByteVector zulFileIOStream::readBlock(unsigned long length)
{
    if (!isOpen() || length == 0)
        return TagLib::ByteVector();
    // Never allocate more than the file can still deliver.
    const qint64 available = std::max<qint64>(0, m_file->size() - m_file->pos());
    const unsigned long wanted = (unsigned long)std::min<qint64>(qint64(length), available);
    if (wanted == 0)
        return TagLib::ByteVector();
    TagLib::ByteVector data(static_cast<unsigned int>(wanted), '\0');
    const qint64 n = m_file->read(data.data(), qint64(wanted));
    if (n < 0)
        return TagLib::ByteVector();
    data.resize(static_cast<unsigned int>(n));
    return data;
}

void zulFileIOStream::writeBlock(const TagLib::ByteVector& data)
{
    if (!isOpen() || readOnly())
        return;
    m_file->write(data.data(), qint64(data.size()));
}

void zulFileIOStream::insert(const TagLib::ByteVector& data, unsigned long start,
                             unsigned long replace)
{
    if (!isOpen() || readOnly())
        return;
    if (data.size() == replace && long(start) != length()) {
        seek(long(start));
        writeBlock(data);
        return;
    }
    if (data.size() < replace) {
        seek(long(start));
        writeBlock(data);
        removeBlock(start + data.size(), replace - data.size());
        return;
    }

    // Shift the rest of the file towards its end, one block ahead of the writes.
    const unsigned long shift = data.size() - replace;
    const unsigned long blockSize = (shift / kBufferSize) * kBufferSize + kBufferSize;
    long readPosition = long(start + replace);
    long writePosition = long(start);
    TagLib::ByteVector pending = data;
    TagLib::ByteVector block;
    for (;;) {
        block.clear();
        if (readPosition != -1) {
            seek(readPosition);
            if (tell() == readPosition) {
                block = readBlock(blockSize);
                readPosition += long(block.size());
            }
        }
        if (block.size() < blockSize) {
            clear();
            readPosition = -1;
        }
        seek(writePosition);
        writeBlock(pending);
        if (block.isEmpty())
            break;
        writePosition += long(pending.size());
        pending = block;
    }
}

void zulFileIOStream::removeBlock(unsigned long start, unsigned long length)
{
    if (!isOpen() || readOnly())
        return;
    const long size = this->length();
    long readPosition = long(start + length);
    long writePosition = long(start);
    TagLib::ByteVector buffer;
    unsigned long n = 0;
    do {
        seek(readPosition);
        buffer = readBlock(kBufferSize);
        n = buffer.size();
        seek(writePosition);
        if (n > 0)
            writeBlock(buffer);
        readPosition += long(n);
        writePosition += long(n);
    } while (writePosition < size - long(length) && n > 0);
    truncate(size - long(length));
}

bool zulFileIOStream::readOnly() const
{
    return !m_file || !m_file->isWritable();
}

bool zulFileIOStream::isOpen() const
{
    return m_file && (m_file->isReadable() || m_file->isWritable());
}

void zulFileIOStream::seek(long offset, Position p)
{
    if (!m_file)
        return;
    qint64 position = offset;
    if (p == Current)
        position = m_file->pos() + offset;
    else if (p == End)
        position = m_file->size() + offset;
    m_file->seek(position);
}

long zulFileIOStream::tell() const
{
    return m_file ? long(m_file->pos()) : 0;
}

long zulFileIOStream::length()
{
    return m_file ? long(m_file->size()) : 0;
}

void zulFileIOStream::truncate(long length)
{
    // A file opened for reading is never changed.
    if (m_file && !readOnly())
        m_file->resize(length);
}
