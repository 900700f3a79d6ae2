// What the player tests share: generated tracks written as WAV (and encoded to FLAC by ffmpeg),
// readers made for them through the real format table, an event manager with a player on it,
// blocks rendered by hand as the zone or preview chain would, and the decoded frames of a file
// as the oracle.
#pragma once

#include "didiro/events/EventManager.h"
#include "didiro/players/SimplePlayer.h"
#include "didiro/players/ZonePlayer.h"
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "didiro/yqStreamInfo.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/FfmpegEncode.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace playertest {

constexpr int kOutputRate = 44100;
constexpr int kBlock = 256;

// A stereo programme that differs per channel and per frame (noise and two tones), so that a
// frame read from the wrong place shows.
inline qbtest::WavData makeTrack(double seconds, int rate = kOutputRate, unsigned seed = 7)
{
    qbtest::WavData data;
    data.sampleRate = rate;
    data.channels = 2;
    data.bitsPerSample = 16;
    const int64_t frames = int64_t(std::llround(seconds * rate));
    data.samples.resize(size_t(frames) * 2);
    uint32_t state = seed * 2654435761u + 1u;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < 2; ++c) {
            state = state * 1664525u + 1013904223u;
            const double noise = double(int32_t(state >> 8) - (1 << 23)) / double(1 << 23);
            const double tone = 0.3 * std::sin(2.0 * M_PI * (330.0 + 110.0 * c) * t);
            // Quantised to the 16-bit values the file stores.
            data.samples[size_t(i) * 2 + size_t(c)] =
                float(std::round((tone + 0.1 * noise) * 32767.0) / 32768.0);
        }
    }
    return data;
}

// A track of one constant value on both channels.
inline qbtest::WavData makeLevel(double seconds, float level, int rate = kOutputRate)
{
    qbtest::WavData data;
    data.sampleRate = rate;
    data.channels = 2;
    data.bitsPerSample = 16;
    data.samples.assign(size_t(std::llround(seconds * rate)) * 2, level);
    return data;
}

class PlayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        info.setSampleRate(float(kOutputRate));
        info.setBlockSize(kBlock);
        info.setOutputChannelCount(2);
    }

    QString writeWav(const QString& name, const qbtest::WavData& data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(qbtest::WavFile::write(path, data));
        return path;
    }
    QString writeFlac(const QString& name, const qbtest::WavData& data)
    {
        const QString wav = writeWav(name + QStringLiteral(".source.wav"), data);
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(qbtest::ffmpegEncode(wav, path,
                                         {QStringLiteral("-c:a"), QStringLiteral("flac")}, &error))
            << error.toStdString();
        return path;
    }
    std::unique_ptr<zulAudioFormatReader> reader(const QString& path)
    {
        return zulFileFormats::createReader(*files, path);
    }
    // The file decoded by a reader of its own: interleaved stereo.
    std::vector<float> decode(const QString& path)
    {
        std::unique_ptr<zulAudioFormatReader> r = reader(path);
        EXPECT_TRUE(r);
        if (!r)
            return {};
        const int64_t frames = r->lengthInFrames();
        std::vector<float> leftPlane(static_cast<size_t>(frames));
        std::vector<float> rightPlane(static_cast<size_t>(frames));
        float* planes[2] = {leftPlane.data(), rightPlane.data()};
        EXPECT_EQ(int64_t(r->readStereo(planes, 0, uint32_t(frames))), frames);
        std::vector<float> all(size_t(frames) * 2);
        for (int64_t i = 0; i < frames; ++i) {
            all[size_t(i) * 2] = leftPlane[size_t(i)];
            all[size_t(i) * 2 + 1] = rightPlane[size_t(i)];
        }
        return all;
    }

    template <class Player>
    zul::refptr<Player> makePlayer(std::shared_ptr<EventManager> manager = nullptr)
    {
        zul::refptr<Player> player(new Player(manager ? manager : events));
        player->setStreamInfo(&info);
        return player;
    }

    // Waits (bounded) until the frames a block of `frames` from the track's position reads, with
    // their interpolation neighbours, are decoded.
    static bool waitReadable(PlayerTrackState& track, int frames = kBlock)
    {
        if (!track.holdsData())
            return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const int64_t length = int64_t(track.length());
        const int64_t first = std::max<int64_t>(int64_t(track.position()) - 1, 0);
        const int64_t last =
            std::min<int64_t>(int64_t(track.position() + track.step() * frames) + 2, length - 1);
        for (;;) {
            bool ready = true;
            for (int64_t f = first; f <= last && ready; f += 1024)
                ready = track.source().isAvailable(f);
            ready = ready && (last < first || track.source().isAvailable(last));
            if (ready)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // One block through the player into `left`/`right`, which start as `fill`.
    void block(SimplePlayer& player, int frames = kBlock, float fill = 0.0f)
    {
        left.assign(size_t(frames), fill);
        right.assign(size_t(frames), fill);
        float* out[2] = {left.data(), right.data()};
        player.process(0, nullptr, 2, out, frames, nullptr, 0);
    }
    // A block after waiting for the current track's frames.
    void readyBlock(SimplePlayer& player, int frames = kBlock)
    {
        ASSERT_TRUE(waitReadable(player.currentTrack(), frames));
        block(player, frames);
    }

    // Posts an event, then lets the audio side take it (as the next block would) and the idle
    // side complete it.
    template <class E>
    void post(std::unique_ptr<E> event, SimplePlayer& player)
    {
        events->postEvent(std::move(event));
        events->tryProcessEvents();
        player.idle();
    }
    void load(SimplePlayer& player, const QString& path)
    {
        post(std::make_unique<PlayerEvents::Load>(reader(path)), player);
    }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
    std::shared_ptr<EventManager> events = std::make_shared<EventManager>();
    yqStreamInfo info;
    std::vector<float> left, right;
};

} // namespace playertest
