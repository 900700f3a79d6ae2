// DirectAccessSource: the object through which the audio thread reads the decoded track of a
// deck or player. It owns one streaming buffer (its threads start with it) and answers frame
// reads, interpolated reads at fractional positions, readiness questions and prefetch requests,
// all without blocking, through two faces: BeatAudioReaderSampleProvider for the beat reader and
// ElastiqueSampleProvider for the time-stretching chain. Requested read positions pass through
// the direction translator first, so that playing backwards reads the track mirrored.
//
// Threads: the reads and questions run on the audio thread (one reading thread per source: the
// interpolation and frame scratch are shared); prepare may also come from control threads;
// setSource runs on the loading thread and may overlap reads, which then give silence or audio of
// either track.
#pragma once

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/stream/AudioStreamingBuffer.h"
#include "didiro/stream/BeatAudioReaderSampleProvider.h"
#include "didiro/stream/CompressedAudioSource.h"
#include "didiro/stream/ElastiqueSampleProvider.h"

#include <atomic>
#include <cmath>
#include <memory>

template <class Buffer>
class DirectAccessSource final : public ElastiqueSampleProvider,
                                 public BeatAudioReaderSampleProvider
{
public:
    using ThreadStart = AudioStreamingBufferBase::ThreadStart;

    // Creates the translator (forward) and the buffer with its threads, then installs the decoder
    // (or none).
    explicit DirectAccessSource(std::unique_ptr<zulAudioFormatReader> decoder = nullptr,
                                ThreadStart threadStart = ThreadStart::Now)
        : m_buffer(std::make_unique<Buffer>(threadStart))
    {
        setSource(std::move(decoder));
    }

    // Closes the source's files so that decodes in progress end, stops the threads and frees the
    // buffer; the translator goes last.
    ~DirectAccessSource() override
    {
        m_buffer->closeSource();
        m_buffer.reset();
    }

    // Installs a new track's decoder (ownership passes in) or none: sample rate and length come
    // from the decoder (44100.0 and 0 without one; a decoder that reports no rate counts as
    // 44100), the decoder is wrapped in a CompressedAudioSource, the buffer starts over and
    // decodes the start of the track. The direction mode and pivot stay as they were.
    void setSource(std::unique_ptr<zulAudioFormatReader> decoder)
    {
        double rate = 44100.0;
        int64_t length = 0;
        std::unique_ptr<AudioSource> source;
        if (decoder) {
            const int32_t decoderRate = decoder->sampleRate();
            if (decoderRate > 0)
                rate = double(uint32_t(decoderRate));
            length = std::max<int64_t>(decoder->lengthInFrames(), 0);
            source = std::make_unique<CompressedAudioSource>(std::move(decoder));
        }
        // Silence while the buffer changes tracks. (The frame scratch belongs to the reading
        // thread and is left alone.)
        m_length.store(0);
        m_reversed.store(false);
        m_buffer->setSource(std::move(source), length);
        m_sampleRate.store(rate);
        m_length.store(length);
    }

    // --- ElastiqueSampleProvider ---
    void readFrames(float* const* out, int channels, int64_t start, int count) override
    {
        for (int i = 0; i < count; ++i) {
            readFrame(start + i, 2, m_frame);
            for (int c = 0; c < channels; ++c)
                out[c][i] = c < 2 ? m_frame[c] : 0.0f;
        }
    }

    bool readFrame(int64_t position, int channels, float* out) override
    {
        if (!hasSource()) {
            writeSilence(channels, out);
            return true;
        }
        float frame[2];
        const bool ready =
            m_buffer->readSample(toFrame(m_translator->inverseMap(double(position))), frame);
        writeFrame(channels, out, frame);
        return ready;
    }

    bool readInterpolatedFrame(double position, int channels, float* out) override
    {
        if (!hasSource()) {
            writeSilence(channels, out);
            return true;
        }
        const double x = m_translator->inverseMap(position);
        // Below 0, beyond any track, infinite or not a number: silence. (Interpolating at an
        // infinite or huge fraction would turn the silent frames there into NaN.)
        if (!(x >= 0.0 && x < kBeyondAnyTrack)) {
            writeSilence(channels, out);
            return true;
        }
        const int64_t i = toFrame(x);
        float frame[2];
        if (double(i) == x) {
            const bool ready = m_buffer->readSample(i, frame);
            writeFrame(channels, out, frame);
            return ready;
        }
        float* y = m_buffer->interpolationFrames();
        m_buffer->readSample(i - 1, y);
        m_buffer->readSample(i, y + 2);
        m_buffer->readSample(i + 1, y + 4);
        const bool ready = m_buffer->readSample(i + 2, y + 6);
        interpolate(y, float(x - double(i)), frame);
        writeFrame(channels, out, frame);
        return ready;
    }

    // The zone and preview players' read: the stereo frame at a position of the track (no
    // direction translation). Silence before frame 0, from the track's length on and without a
    // track; a whole position reads its frame; between frames the four-point interpolation reads
    // the neighbours p0 - 1 .. p0 + 2 clamped to the track, so the first and last frames repeat
    // instead of reading outside it. Returns whether the frames read were ready.
    bool readClampedFrame(double position, float* out)
    {
        const int64_t length = m_length.load(std::memory_order_relaxed);
        if (!(position >= 0.0) || !(position < double(length))) {
            out[0] = out[1] = 0.0f;
            return true;
        }
        const int64_t i = int64_t(position);
        if (double(i) == position)
            return m_buffer->readSample(i, out);
        const int64_t last = length - 1;
        float y[8];
        m_buffer->readSample(i > 0 ? i - 1 : 0, y);
        bool ready = m_buffer->readSample(i, y + 2);
        m_buffer->readSample(i + 1 <= last ? i + 1 : last, y + 4);
        ready = m_buffer->readSample(i + 2 <= last ? i + 2 : last, y + 6) && ready;
        interpolate(y, float(position - double(i)), out);
        return ready;
    }

    double sampleRate() const override { return m_sampleRate.load(); }
    int64_t lengthInFrames() const override { return m_length.load(); }

    void requestPosition(double position) override
    {
        if (hasSource())
            m_buffer->requestFrame(toFrame(m_translator->inverseMap(position)));
    }

    bool hasSource() const override { return m_length.load() != 0; }
    int channelCount() const override { return 2; }

    void setDirection(int mode, double pivot) override
    {
        m_translator->setMode(mode, pivot);
        m_reversed.store(mode == DirectionTranslator::Mirrored);
    }

    // --- BeatAudioReaderSampleProvider ---
    void prepare(int64_t frame, int slot) override
    {
        if (hasSource())
            m_buffer->prepareSlot(slot, frame);
    }

    bool isPrepared(int64_t frame, int slot) override
    {
        return hasSource() && m_buffer->isPrepared(slot, frame);
    }

    bool isAvailable(int64_t frame) override { return hasSource() && m_buffer->isAvailable(frame); }

    bool getSample(const double& position, int channels, float* out) override
    {
        return readInterpolatedFrame(position, channels, out);
    }

    double length() const override { return double(m_length.load()); }

    bool isReversed() const { return m_reversed.load(); }
    Buffer& buffer() { return *m_buffer; }
    const Buffer& buffer() const { return *m_buffer; }

private:
    // A frame position no track reaches; still exact as an int64_t.
    static constexpr double kBeyondAnyTrack = 4.0e18;

    // A track position as a frame: truncated toward zero; positions that are not numbers or lie
    // beyond any track read as silence.
    static int64_t toFrame(double x)
    {
        if (!(x > -1.0))
            return -1;
        if (x >= kBeyondAnyTrack)
            return int64_t(kBeyondAnyTrack);
        return int64_t(x);
    }
    // Catmull-Rom over four stereo frames y (interleaved: frame p0 - 1, p0, p0 + 1, p0 + 2) at
    // the fraction t past p0, as the blend of the parabola through the first three frames and the
    // one through the last three.
    static void interpolate(const float* y, float t, float* frame)
    {
        for (int c = 0; c < 2; ++c) {
            const float y0 = y[c], y1 = y[2 + c], y2 = y[4 + c], y3 = y[6 + c];
            const float a = (y2 + y0) * 0.5f - y1;
            const float b = (y1 + y3) * 0.5f - y2;
            const float w = t + 1.0f;
            const float first = y0 + ((y1 - y0) - a) * w + a * w * w;
            const float second = y1 + ((y2 - y1) - b) * t + b * t * t;
            frame[c] = first * (1.0f - t) + second * t;
        }
    }
    static void writeSilence(int channels, float* out)
    {
        for (int c = 0; c < channels; ++c)
            out[c] = 0.0f;
    }
    static void writeFrame(int channels, float* out, const float* frame)
    {
        for (int c = 0; c < channels; ++c)
            out[c] = c < 2 ? frame[c] : 0.0f;
    }

    std::unique_ptr<Buffer> m_buffer;
    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<int64_t> m_length{0};
    std::atomic<bool> m_reversed{false};
    float m_frame[2] = {0.0f, 0.0f};
};

extern template class DirectAccessSource<TrackDeckStreamingBuffer>;
extern template class DirectAccessSource<PlayerStreamingBuffer>;

// The track deck's source and the zone and preview players' source.
using TrackDeckDirectAccessSource = DirectAccessSource<TrackDeckStreamingBuffer>;
using PlayerDirectAccessSource = DirectAccessSource<PlayerStreamingBuffer>;
