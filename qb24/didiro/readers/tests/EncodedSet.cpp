#include "EncodedSet.h"

#include "ReaderTestFiles.h"

#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace readertest {

QString EncodedSet::path(const QString& name) const
{
    const auto it = paths.find(name);
    return it == paths.end() ? QString() : it->second;
}

namespace {

// Bump when the programmes or the encodings change, so that a kept set is made anew.
constexpr int kSetVersion = 1;

const char* const kSourceNames[] = {"stereo16", "stereo24", "mono16"};

struct Encoding
{
    const char* source;
    const char* output;
    QStringList arguments;
};

const std::vector<Encoding>& encodings()
{
    static const std::vector<Encoding> list = {
        {"stereo16", "stereo16.flac", {"-c:a", "flac"}},
        {"stereo24", "stereo24.flac", {"-c:a", "flac", "-sample_fmt", "s32"}},
        {"mono16", "mono16.flac", {"-c:a", "flac"}},
        {"stereo16", "stereo16.oga", {"-c:a", "flac", "-f", "ogg"}},
        {"stereo16", "stereo16.aiff", {"-c:a", "pcm_s16be"}},
        {"stereo16", "stereo16.ogg", {"-c:a", "libvorbis", "-q:a", "4"}},
        {"mono16", "mono16.ogg", {"-c:a", "libvorbis", "-q:a", "4"}},
        {"stereo16", "stereo16.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"stereo16", "noinfo.mp3", {"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0"}},
        {"mono16", "mono16.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        // Without noise substitution, whose random noise differs between two decodes.
        {"stereo16", "stereo16.m4a", {"-c:a", "aac", "-b:a", "192k", "-aac_pns", "0"}},
        {"stereo16",
         "stereo16.aac",
         {"-c:a", "aac", "-b:a", "192k", "-aac_pns", "0", "-f", "adts"}},
    };
    return list;
}

// Writes the sources and encodes them into folder; returns the errors.
QString makeFiles(const EncodedSet& s, const QString& folder)
{
    QString errors;
    const qbtest::WavData* data[] = {&s.stereo16, &s.stereo24, &s.mono16};
    for (int i = 0; i < 3; ++i) {
        const QString wav = folder + "/" + kSourceNames[i] + ".wav";
        if (!qbtest::WavFile::write(wav, *data[i]))
            errors += QStringLiteral("cannot write ") + wav + "\n";
    }
    for (const Encoding& e : encodings()) {
        QString error;
        const QString in = folder + "/" + e.source + ".wav";
        const QString out = folder + "/" + e.output;
        if (!ffmpegEncode(in, out, e.arguments, &error))
            errors += QStringLiteral("ffmpeg failed for ") + out + ": " + error + "\n";
    }
    return errors;
}

} // namespace

const EncodedSet& encodedSet()
{
    static qbtest::TempDir privateDir;
    static const EncodedSet set = [] {
        EncodedSet s;
        s.stereo16 = makeProgramme(44100, 2, 6.0, 16);
        s.stereo24 = makeProgramme(44100, 2, 6.0, 24);
        s.mono16 = makeProgramme(44100, 1, 6.0, 16);

        // Under the test run's folder the set is made once and shared by all test processes
        // (CTest runs each test in its own process); elsewhere each process makes its own.
        const QString shared = qEnvironmentVariable("QB_TEST_TMP");
        if (!shared.isEmpty()) {
            QDir().mkpath(shared);
            const QString folder = shared + QStringLiteral("/qb_readers_set_v%1").arg(kSetVersion);
            if (!QFile::exists(folder + "/complete")) {
                QTemporaryDir making(shared + "/qb_readers_making_XXXXXX");
                making.setAutoRemove(true);
                QString errors = makeFiles(s, making.path());
                if (errors.isEmpty()) {
                    QFile marker(making.path() + "/complete");
                    marker.open(QIODevice::WriteOnly);
                    marker.close();
                    // Another process may have finished first; then its set is used.
                    if (QDir().rename(making.path(), folder))
                        making.setAutoRemove(false);
                } else {
                    s.error = errors;
                }
            }
            s.folder = folder;
        } else {
            s.folder = privateDir.path();
            s.error = makeFiles(s, s.folder);
        }
        for (const char* name : kSourceNames)
            s.paths[QString::fromLatin1(name) + ".wav"] = s.folder + "/" + name + ".wav";
        for (const Encoding& e : encodings())
            s.paths[QString::fromLatin1(e.output)] = s.folder + "/" + e.output;
        if (s.error.isEmpty() && !QFile::exists(s.path("stereo16.aac")))
            s.error = QStringLiteral("the encoded set is incomplete: ") + s.folder;
        return s;
    }();
    return set;
}

} // namespace readertest
