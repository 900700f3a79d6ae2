// Test support of the didiro tests: a real property tree with the bundled device configuration
// (changed per test), the real didiro timer, and the didiro with two real decks, its mixer and its
// didiro-wide controls built in the order of the client's didiro set-up. The test runs the audio
// blocks by hand on its own buffers and the idle tick by hand; the load worker, the streaming
// threads and the mixer's channel thread run for real.
#pragma once

#include "didiro/BrellixTimer.h"
#include "didiro/core/BrellixDidiro.h"
#include "didiro/trackdata/tests/FileTrackDataFactory.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"

#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace didirotest {

using ConfigurationValues = std::vector<std::pair<std::string, QString>>;

// A unit with an internal mixer: both decks through their channel volume into the main output.
ConfigurationValues internalMixer();

// The first output pair, as the client's audio entry hands it over; mainOut is that pair, as on a
// unit whose master output is the first pair.
struct Outputs
{
    explicit Outputs(int frames, int pairs = 2);
    void clear();
    float** mainOut() { return main; }
    float** channelOuts() { return channels.data(); }
    std::vector<std::vector<float>> buffers;
    std::vector<float*> channels;
    float* main[2] = {nullptr, nullptr};
};

class DidiroFixture : public ::testing::Test
{
protected:
    // The bundled configuration, with `overrides` applied, and the state folder in a temporary
    // folder; the didiro is built by build().
    explicit DidiroFixture(const ConfigurationValues& overrides = {});
    ~DidiroFixture() override;

    // The didiro set-up: didiro, mixer, auto play, decks, audible-time calculators, master,
    // properties, sync, beat keeper, instant doubling, silence, stream info 44100 Hz / 256, and
    // the initialised flag.
    void build(int sampleRate = 44100, int blockSize = 256);
    // Releases the didiro as the client does at shutdown.
    void release();
    // A new start of the program: the didiro released, a fresh property tree with the bundled
    // configuration and `overrides`, the same state folder.
    void restart(const ConfigurationValues& overrides = {});

    void prepareMap(const ConfigurationValues& overrides);
    Property* property(const std::string& path) const { return map->getProperty(path); }
    std::string deckPath(int deck, const std::string& name) const
    {
        return "/Didiro/Deck" + std::to_string(deck + 1) + "/" + name;
    }
    bool isOn(const std::string& path) const;
    void setOn(const std::string& path, bool on) const;
    QString text(const std::string& path) const;
    void setText(const std::string& path, const QString& value) const;
    int integer(const std::string& path) const;
    void setInteger(const std::string& path, int value) const;

    // Waits until every loaded deck has its next frames decoded.
    void waitForDecodedAudio(int frames);
    // One audio block of `frames` frames into fresh outputs (cleared first); returns the first
    // output pair's left channel.
    std::vector<float> block(int frames);
    // Audio blocks until `frames` frames were rendered; the first output pair's left channel.
    std::vector<float> render(int frames, int blockSize = 256);
    // One idle tick and one pass of the event loop.
    void idle();
    // Audio blocks and idle ticks until the condition holds (false after the time limit).
    bool waitFor(const std::function<bool()>& condition, int seconds = 20);
    // Loads a file onto a deck through "TrackName" and waits until it is loaded.
    bool load(const QString& file, int deck = 0);
    // Presses "PlayPause" of a deck's track (on, then off).
    void pressPlayPause(int deck = 0);
    QString writeWav(const QString& name, const qbtest::WavData& data) const;

    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<BrellixTimer> timer;
    zul::refptr<FileTrackDataFactory> factory;
    zul::refptr<BrellixDidiro> didiro;
    BrellixAudioInfo audioInfo;
    Outputs outputs{256};
};

// Seeded stereo white noise at 0.25 (the same on both channels): every stretch of it is unique,
// so finding it in an output shows that exactly this audio was played.
qbtest::WavData makeNoise(double seconds, int sampleRate, unsigned seed = 11);

} // namespace didirotest
