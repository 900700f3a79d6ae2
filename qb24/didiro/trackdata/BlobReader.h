// BlobReader: bounded reading of the stored and received byte forms of track data (performance
// data blobs, analysis chunks). Every read checks the bytes left first; a read past the end fails
// and sets the reader's failed flag instead of reading zeros. A plain value for one thread.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <string>

class BlobReader
{
public:
    explicit BlobReader(const QByteArray& data) : m_data(data.constData()), m_size(data.size()) {}

    int remaining() const { return m_size - m_pos; }
    int position() const { return m_pos; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos >= m_size; }

    // Whether n more bytes are there; sets the failed flag when not.
    bool has(int64_t n)
    {
        if (m_failed || n < 0 || n > remaining()) {
            m_failed = true;
            return false;
        }
        return true;
    }

    template <class T>
    bool bigEndian(T& out)
    {
        return fixed(out, true);
    }
    template <class T>
    bool littleEndian(T& out)
    {
        return fixed(out, false);
    }

    bool bigEndianDouble(double& out) { return floating(out, true); }
    bool littleEndianDouble(double& out) { return floating(out, false); }

    bool byte(uint8_t& out)
    {
        if (!has(1))
            return false;
        out = static_cast<uint8_t>(m_data[m_pos++]);
        return true;
    }

    bool bytes(void* out, int n)
    {
        if (!has(n))
            return false;
        std::memcpy(out, m_data + m_pos, size_t(n));
        m_pos += n;
        return true;
    }

    bool text(std::string& out, int n)
    {
        if (!has(n))
            return false;
        out.assign(m_data + m_pos, size_t(n));
        m_pos += n;
        return true;
    }

    bool skip(int64_t n)
    {
        if (!has(n))
            return false;
        m_pos += int(n);
        return true;
    }

private:
    template <class T>
    bool fixed(T& out, bool big)
    {
        if (!has(int64_t(sizeof(T))))
            return false;
        out = big ? qFromBigEndian<T>(m_data + m_pos) : qFromLittleEndian<T>(m_data + m_pos);
        m_pos += int(sizeof(T));
        return true;
    }

    bool floating(double& out, bool big)
    {
        quint64 bits = 0;
        if (!fixed(bits, big))
            return false;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    const char* m_data;
    int m_size;
    int m_pos = 0;
    bool m_failed = false;
};
