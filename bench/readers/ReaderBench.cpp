// Decoding throughput of the readers per codec (a whole 30-second file read the way the decks
// read it, in planar stereo blocks of 4096 frames), against FFmpeg's own decode of the same file
// through libavformat and libavcodec in a plain loop. The Ogg Vorbis reader is also measured
// against vorbisfile's own best loop (float planes, large reads).
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <vorbis/vorbisfile.h>

#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Codec
{
    const char* name;
    const char* file;
    QStringList arguments;
};

const Codec kCodecs[] = {
    {"mp3", "bench.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}},
    {"aac", "bench.m4a", {"-c:a", "aac", "-b:a", "256k"}},
    {"vorbis", "bench.ogg", {"-c:a", "libvorbis", "-q:a", "6"}},
    {"flac", "bench.flac", {"-c:a", "flac"}},
    {"wav", "bench.wav", {}},
};

// The encoded files, made once: 30 seconds of tones and noise at 44.1 kHz, stereo.
struct BenchFiles
{
    qbtest::TempDir dir;
    bool ok = true;

    BenchFiles()
    {
        qbtest::WavData data;
        data.sampleRate = 44100;
        data.channels = 2;
        data.bitsPerSample = 16;
        const int frames = 44100 * 30;
        data.samples.resize(size_t(frames) * 2);
        uint32_t state = 1;
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                state = state * 1664525u + 1013904223u;
                const double noise = double(int32_t(state >> 8) - (1 << 23)) / double(1 << 23);
                data.samples[size_t(i) * 2 + c] = float(
                    0.3 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * i / 44100.0) + 0.2 * noise);
            }
        }
        ok = qbtest::WavFile::write(dir.filePath("bench.wav"), data);
        for (const Codec& codec : kCodecs) {
            if (codec.arguments.isEmpty())
                continue;
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-i",
                                               dir.filePath("bench.wav")} +
                                       codec.arguments + QStringList{dir.filePath(codec.file)});
            ok = ok && ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
        }
    }
};

BenchFiles& files()
{
    static BenchFiles instance;
    return instance;
}

// Reads a whole file the way the decks read it.
void decodeWithReader(benchmark::State& state, const char* file)
{
    if (!files().ok) {
        state.SkipWithError("test files could not be made");
        return;
    }
    auto factory = std::make_shared<zulFileFactory>();
    auto reader = zulFileFormats::createReader(*factory, files().dir.filePath(file));
    if (!reader) {
        state.SkipWithError("no reader");
        return;
    }
    std::vector<float> left(4096), right(4096);
    float* planes[2] = {left.data(), right.data()};
    int64_t frames = 0;
    for (auto _ : state) {
        uint32_t position = 0;
        for (;;) {
            const uint32_t n = reader->readStereo(planes, position, 4096);
            position += n;
            if (n < 4096)
                break;
        }
        frames += position;
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(frames);
}

void BM_ReaderDecode(benchmark::State& state)
{
    const Codec& codec = kCodecs[state.range(0)];
    state.SetLabel(codec.name);
    decodeWithReader(state, codec.file);
}
BENCHMARK(BM_ReaderDecode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_ReaderDecode_baseline(benchmark::State& state)
{
    const Codec& codec = kCodecs[state.range(0)];
    state.SetLabel(codec.name);
    if (!files().ok) {
        state.SkipWithError("test files could not be made");
        return;
    }
    const QByteArray path = files().dir.filePath(codec.file).toUtf8();
    int64_t frames = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("ffmpeg cannot open the file");
            break;
        }
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        avcodec_open2(context, decoder, nullptr);
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) {
                while (avcodec_receive_frame(context, frame) >= 0)
                    frames += frame->nb_samples;
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) >= 0)
            frames += frame->nb_samples;
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_ReaderDecode_baseline)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Our Ogg Vorbis reader as a deck reads it, planar stereo blocks of 4096 frames.
void BM_VorbisReaderDecode(benchmark::State& state)
{
    state.SetLabel("vorbis");
    decodeWithReader(state, "bench.ogg");
}
BENCHMARK(BM_VorbisReaderDecode)->Unit(benchmark::kMillisecond);

// The floor: vorbisfile alone, float planes copied out, as large reads as it gives.
void BM_VorbisReaderDecode_baseline(benchmark::State& state)
{
    state.SetLabel("vorbisfile");
    if (!files().ok) {
        state.SkipWithError("test files could not be made");
        return;
    }
    const QByteArray path = files().dir.filePath("bench.ogg").toUtf8();
    OggVorbis_File vorbis;
    if (ov_fopen(path.constData(), &vorbis) != 0) {
        state.SkipWithError("vorbisfile cannot open the file");
        return;
    }
    std::vector<float> left(8192), right(8192);
    int64_t frames = 0;
    for (auto _ : state) {
        ov_pcm_seek(&vorbis, 0);
        float** pcm = nullptr;
        int bitstream = 0;
        for (long n; (n = ov_read_float(&vorbis, &pcm, 8192, &bitstream)) != 0;) {
            if (n < 0)
                continue;
            std::copy(pcm[0], pcm[0] + n, left.begin());
            std::copy(pcm[1], pcm[1] + n, right.begin());
            frames += n;
        }
        benchmark::DoNotOptimize(left.data());
    }
    ov_clear(&vorbis);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_VorbisReaderDecode_baseline)->Unit(benchmark::kMillisecond);

} // namespace
