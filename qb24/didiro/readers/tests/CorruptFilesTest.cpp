// Damaged files: truncated, overwritten in the middle, or garbage under an audio suffix. Creation
// gives no reader or a reader whose reads end early; nothing crashes or hangs, and what a
// lossless reader delivers before the damage is still exact.
#include "EncodedSet.h"
#include "ReaderTestFiles.h"

#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include "testsupport/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace readertest;

namespace {

enum class Damage { TruncatedHalf, TruncatedHead, Overwritten, Garbage, HeaderOnly };

struct DamageCase
{
    const char* file;
    Damage damage;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.file << " " << int(c.damage);
}

QByteArray damaged(const QByteArray& bytes, Damage damage)
{
    QByteArray out = bytes;
    uint32_t state = 0xC0FFEEu;
    auto noise = [&state](QByteArray& data, int from, int to) {
        for (int i = from; i < to && i < data.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            data[i] = char(state >> 24);
        }
    };
    switch (damage) {
    case Damage::TruncatedHalf: return out.left(out.size() / 2);
    case Damage::TruncatedHead: return out.left(3000);
    case Damage::HeaderOnly: return out.left(64);
    case Damage::Overwritten: noise(out, out.size() * 3 / 10, out.size() * 4 / 10); return out;
    case Damage::Garbage: noise(out, 0, out.size()); return out;
    }
    return out;
}

class CorruptFile : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(CorruptFile, ReadsEndEarlyWithoutCrashing)
{
    const EncodedSet& set = encodedSet();
    ASSERT_TRUE(set.error.isEmpty());
    QFile source(set.path(QString::fromLatin1(GetParam().file)));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    qbtest::TempDir dir;
    const QString name = QStringLiteral("damaged.") + QFileInfo(source.fileName()).suffix();
    ASSERT_TRUE(dir.writeFile(name, damaged(original, GetParam().damage)));

    auto factory = std::make_shared<zulFileFactory>();
    auto reader = zulFileFormats::createReader(*factory, dir.filePath(name));
    if (!reader)
        return; // refused: the clear outcome for a file that cannot be decoded
    const int32_t channels = reader->numChannels();
    ASSERT_GT(channels, 0);
    ASSERT_LE(channels, 8);
    const uint32_t ch = uint32_t(channels);

    // A sequential pass ends (the loop is bounded by what the file can hold).
    std::vector<float> block(4096 * ch);
    uint64_t total = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t n = reader->read(block.data(), uint32_t(total), uint32_t(block.size()));
        ASSERT_LE(n, block.size());
        total += n;
        if (n < block.size())
            break;
    }
    ASSERT_LT(total, uint64_t(1000) * block.size()) << "the reader never reached an end";
    for (float v : block)
        ASSERT_TRUE(std::isfinite(v));

    // Random reads, also beyond the end, through every read operation.
    uint32_t state = 99;
    std::vector<float> left(3000), right(3000);
    float* planes[2] = {left.data(), right.data()};
    for (int i = 0; i < 20; ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t frame = (state >> 8) % 400000;
        EXPECT_LE(reader->read(block.data(), frame * ch, 3000 * ch), 3000 * ch);
        EXPECT_LE(reader->readStereo(planes, frame, 3000), 3000u);
        EXPECT_LE(reader->readMono(left.data(), frame, 3000), 3000u);
    }

    // Lossless readers still deliver the exact samples before the damage.
    const QString suffix = QFileInfo(name).suffix();
    if ((suffix == "flac" || suffix == "wav") && GetParam().damage == Damage::TruncatedHalf) {
        std::vector<float> head(10000 * ch);
        ASSERT_EQ(reader->read(head.data(), 0, uint32_t(head.size())), head.size());
        const double scale = suffix == "flac" ? 32767.0 : 32768.0;
        for (size_t i = 0; i < head.size(); ++i)
            ASSERT_EQ(std::lrint(head[i] * scale), std::lrint(set.stereo16.samples[i] * 32768.0))
                << i;
    }
}

std::vector<DamageCase> damageCases()
{
    std::vector<DamageCase> cases;
    for (const char* file : {"stereo16.wav", "stereo16.aiff", "stereo16.flac", "stereo16.oga",
                             "stereo16.ogg", "stereo16.mp3", "stereo16.m4a", "stereo16.aac"}) {
        for (Damage damage : {Damage::TruncatedHalf, Damage::TruncatedHead, Damage::Overwritten,
                              Damage::Garbage, Damage::HeaderOnly})
            cases.push_back({file, damage});
    }
    return cases;
}

std::string damageCaseName(const ::testing::TestParamInfo<DamageCase>& info)
{
    static const char* const names[] = {"TruncatedHalf", "TruncatedHead", "Overwritten", "Garbage",
                                        "HeaderOnly"};
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name + "_" + names[int(info.param.damage)];
}

INSTANTIATE_TEST_SUITE_P(Damaged, CorruptFile, ::testing::ValuesIn(damageCases()), damageCaseName);

} // namespace
