// zulAudioFormatWriter: encoder of 32-bit float samples into an audio file, the writing side of
// the format table (zulFileFormats). It writes into the file object it was created with: the
// format fields are set first, open() writes the header, write() appends interleaved samples,
// close() completes the header and closes the file; discard() drops a file that could not be
// completed. One thread at a time uses a writer.
#pragma once

#include "network/files/zulFile.h"
#include "statemap/base/refptr.h"

#include <cstdint>

class zulAudioFormatWriter
{
public:
    virtual ~zulAudioFormatWriter();
    zulAudioFormatWriter(const zulAudioFormatWriter&) = delete;
    zulAudioFormatWriter& operator=(const zulAudioFormatWriter&) = delete;

    // Format of the file, set before open().
    int32_t bitsPerSample = 24;
    uint32_t sampleRate = 44100;
    int32_t numChannels = 2;
    // Frames the caller means to write (a header may announce it; the sizes written at close
    // are those of what was written).
    uint64_t lengthInFrames = 0;

    // Opens the file for writing (truncating it) and writes the header; false when the format is
    // not supported or the file cannot be opened or written.
    virtual bool open() = 0;
    // Appends sampleCount interleaved samples (a whole number of frames); false on a write error.
    virtual bool write(const float* samples, uint64_t sampleCount) = 0;
    // Completes the header and closes the file; false when that fails.
    virtual bool close() = 0;
    // Closes the file and deletes it when it is a regular file (a device or anything else named
    // by the path is left alone).
    virtual void discard() = 0;

    const zul::refptr<zulFile>& destinationFile() const { return m_file; }

protected:
    explicit zulAudioFormatWriter(zul::refptr<zulFile> file);

    zul::refptr<zulFile> m_file;
};
