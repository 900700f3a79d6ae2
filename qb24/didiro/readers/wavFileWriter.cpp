#include "didiro/readers/wavFileWriter.h"

#include "tables/LoggingCategories.h"

#include <sys/stat.h>

bool wavFileWriter::FileOutput::write(const char* data, qint64 size)
{
    return m_file->write(data, size) == size;
}

wavFileWriter::wavFileWriter(zul::refptr<zulFile> file)
    : zulAudioFormatWriter(std::move(file)), m_output(m_file.get())
{}

wavFileWriter::~wavFileWriter()
{
    if (m_output.m_open)
        m_file->close();
}

std::unique_ptr<zulAudioFormatWriter> wavFileWriter::create(zul::refptr<zulFile> file)
{
    if (!file)
        return nullptr;
    return std::make_unique<wavFileWriter>(std::move(file));
}

bool wavFileWriter::open()
{
    if (m_output.m_open || bitsPerSample != 24 || numChannels < 1 ||
        numChannels > Wav24Writer::kMaximumChannels || sampleRate == 0)
        return false;
    if (!m_file->open(zulFile::Write | zulFile::Truncate | zulFile::Binary))
        return false;
    m_output.m_open = true;
    m_writer = std::make_unique<Wav24Writer>(&m_output, numChannels, Wav24Writer::Dither::None);
    return m_writer->open(sampleRate);
}

bool wavFileWriter::write(const float* samples, uint64_t sampleCount)
{
    if (!m_writer || sampleCount % uint64_t(numChannels) != 0)
        return false;
    uint64_t frames = sampleCount / uint64_t(numChannels);
    // In pieces the encoder's frame count (an int) can hold.
    constexpr uint64_t kPiece = 1u << 20;
    while (frames > 0) {
        const uint64_t n = frames < kPiece ? frames : kPiece;
        if (!m_writer->writeInterleaved(samples, int(n), numChannels))
            return false;
        samples += n * uint64_t(numChannels);
        frames -= n;
    }
    return true;
}

bool wavFileWriter::close()
{
    if (!m_writer)
        return false;
    const bool completed = m_writer->close();
    m_writer.reset();
    m_output.m_open = false;
    m_file->close();
    return completed;
}

void wavFileWriter::discard()
{
    m_writer.reset();
    m_output.m_open = false;
    m_file->close();
    struct stat info;
    if (::lstat(m_file->path(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (m_file->remove() != 0)
            qCWarning(lcFileformats) << "Could not remove the incomplete file" << m_file->path();
    }
}
