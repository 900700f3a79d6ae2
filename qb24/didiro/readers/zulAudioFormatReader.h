// Decoder of one audio file into 32-bit float samples at positional requests. One reader object
// belongs to one thread at a time; other threads read through their own clone. Read problems are
// reported by returning fewer samples than asked (0 after a failed seek), never by exceptions.
//
// Units: a sample is one value of one channel, a frame one sample of every channel. Sample
// positions are interleaved sample indices (frame x channels); lengths are 64-bit.
#pragma once

#include "didiro/readers/zulFormatReader.h"

#include "network/files/zulFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class zulFileLocker;

class zulAudioFormatReader : public zulFormatReader
{
public:
    ~zulAudioFormatReader() override;

    zulAudioFormatReader(const zulAudioFormatReader&) = delete;
    zulAudioFormatReader& operator=(const zulAudioFormatReader&) = delete;

    // Opens the file; called once, by the constructor of the concrete reader.
    virtual bool open() = 0;
    // A reader of the same kind on a new handle of the same file, or null when it does not open.
    virtual std::unique_ptr<zulAudioFormatReader> clone() = 0;
    // Releases the file early; later reads deliver nothing.
    virtual void close() = 0;

    virtual int32_t numChannels() = 0;
    virtual int32_t sampleRate() = 0;
    virtual int32_t bitRate() { return 0; }
    virtual int32_t reservedQuery() { return 0; }
    virtual int32_t preferredBlockSize() { return 0; }
    virtual int32_t sampleBits() { return 0; }
    // Frames that cue and loop positions imported from other DJ software are shifted by to match
    // this decoder's timeline.
    virtual int32_t seratoSampleOffset() { return 0; }
    virtual int32_t rekordboxSampleOffset() { return 0; }
    virtual int32_t traktorSampleOffset() { return 0; }
    virtual int32_t audioStreamNumber() { return streamNumber; }
    // Switches to the n-th audio stream (0-based among audio streams); readers of single-stream
    // formats ignore it.
    virtual void selectAudioStream(int32_t ordinal) { (void)ordinal; }
    virtual int64_t lengthInFrames() = 0;
    // lengthInFrames() x numChannels().
    virtual int64_t lengthInSamples();

    // Interleaved samples from samplePosition; returns the samples delivered.
    virtual uint32_t read(float* destination, uint32_t samplePosition, uint32_t sampleCount) = 0;
    // De-interleaves into channelCount planes (0: numChannels()); planes beyond the file's
    // channels are filled with zeros. Returns the frames delivered.
    virtual uint32_t readChannels(float** channels, uint32_t framePosition, uint32_t frameCount,
                                  uint32_t channelCount);
    // Left and right planes; a mono file comes out on both. Other channel counts deliver nothing.
    virtual uint32_t readStereo(float** leftAndRight, uint32_t framePosition, uint32_t frameCount);
    // The mean of all channels.
    virtual uint32_t readMono(float* destination, uint32_t framePosition, uint32_t frameCount);

    // Whether the constructor's open succeeded; factories hand out only opened readers.
    bool isOpened() const { return opened; }
    // The file this reader decodes.
    const zul::refptr<zulFile>& sourceFile() const { return file; }

protected:
    explicit zulAudioFormatReader(zul::refptr<zulFile> file);

    // Opens the file for reading (mode 12) and takes the shared lock. A refused lock throws the
    // locker's exception. Returns whether the file opened.
    bool openFileAndLock(bool lockEvenIfOpenFails);
    void releaseLock();
    // Reads count frames at frame into scratch, interleaved; returns frames delivered.
    uint32_t readFramesToScratch(uint32_t framePosition, uint32_t frameCount);

    bool opened = false;
    std::vector<float> scratch;
    int32_t streamNumber = 1;
    zul::refptr<zulFile> file;
    std::unique_ptr<zulFileLocker> fileLock;
};
