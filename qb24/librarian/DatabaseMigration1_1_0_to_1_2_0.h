// librarian::DatabaseMigration1_1_0_to_1_2_0: the schema migration step from 1.1.0 to 1.2.0,
// which replaces every track's tempo-based beat description by two grids of beat anchors and
// turns its quick-cue positions from integers into doubles. It changes no table. Stateless;
// runs on the migrating thread inside the step's transaction.
#pragma once

#include "librarian/DatabaseMigration1_0_0_to_1_1_0.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace librarian {

class DatabaseMigration1_1_0_to_1_2_0 : public DatabaseMigrationBase
{
public:
    // One anchor of a 1.2.0 beat grid (16 raw little-endian bytes when stored).
    struct BeatAnchor
    {
        double samplePosition = 0.0;
        std::uint32_t beatsToNextAnchor = 0;
        std::uint32_t beatIndex = 0;
    };
    using BeatGrid = std::array<BeatAnchor, 2>;

    // The quick cues: in 1.1.0 a stream of (count int64, per cue: name length byte, name, position
    // int64, four colour bytes; first main cue int64, flag bool, second main cue int64); in 1.2.0
    // the same with the three kinds of position as doubles.
    class CueDataHelper
    {
    public:
        class QuickCueHelper
        {
        public:
            virtual ~QuickCueHelper() = default;
            std::string name;
            double position = 0.0;
            std::array<std::uint8_t, 4> colour{};
        };
        virtual ~CueDataHelper() = default;
        // Reads the 1.1.0 form: false when the count or a name runs past the bytes.
        bool read(const Blob& stored);
        // Writes the 1.2.0 form (names capped at 255 bytes).
        Blob write() const;

        std::vector<QuickCueHelper> cues;
        double mainCue1 = 0.0;
        bool flag = false;
        double mainCue2 = 0.0;
    };

    DatabaseMigration1_1_0_to_1_2_0() : DatabaseMigrationBase({1, 1, 0}, {1, 2, 0}) {}

    // A grid of equal beats at `tempo` whose first anchor lies on the first beat's place in a
    // 4-beat bar and whose last anchor is the first grid beat at or after the track's end.
    static BeatGrid convertGrid(double tempo, double firstBeat, double sampleRate,
                                double sampleCount);
    // The 1.2.0 beat value of an old beat description: the sample rate and count, the length
    // flag, grid 2 and grid 1 with their counts, compressed.
    static Blob writeBeatData(const DatabaseMigration1_0_0_to_1_1_0::BeatDataHelper& beats);

    // 14 without the meta connection, 15 without the performance connection, else 0; the new
    // version is written into both Information rows by the manager with the step's commit.
    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    // Rewrites the beat data and the quick cues of every track. A value it cannot read fails
    // the step (kDamagedValue, logged with the track); a failed write fails it too.
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
