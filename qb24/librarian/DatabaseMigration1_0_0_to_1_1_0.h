// librarian::DatabaseMigration1_0_0_to_1_1_0: the schema migration step from 1.0.0 to 1.1.0,
// which turns the stored loop regions of every track from beat positions into sample positions.
// It changes no table. Stateless; runs on the migrating thread inside the step's transaction.
// The stored forms it reads and writes (the old beat description, the loop regions) are its
// nested value classes, which the next step shares.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace librarian {

class DatabaseMigration1_0_0_to_1_1_0 : public DatabaseMigrationBase
{
public:
    // The beat description of libraries 1.0.0 and 1.1.0: a qCompress'ed stream of (has first
    // beats, sample rate int32, sample count int64, [first beat 1 int64, first beat 2 int64],
    // tempo 1 double, tempo 2 double). Tempos are limited to 30..240 on reading.
    class BeatDataHelper
    {
    public:
        virtual ~BeatDataHelper() = default;
        // Reads a stored value: false when it does not uncompress or its fields end early.
        bool read(const Blob& stored);

        double sampleRate = 0.0;
        double sampleCount = 0.0;
        double firstBeat1 = 0.0;
        double firstBeat2 = 0.0;
        double tempo1 = 30.0;
        double tempo2 = 30.0;
    };

    // The loop regions of libraries up to 1.1.0: a little-endian 64-bit region count, then per
    // region a name length byte, the name, loop-in and loop-out (doubles), the two set flags and
    // four colour bytes (alpha, red, green, blue). Positions count beats from first beat 1 in
    // 1.0.0 and samples from 1.1.0 on; the bytes are laid out the same.
    class LoopDataHelper
    {
    public:
        class LoopRegionHelper
        {
        public:
            virtual ~LoopRegionHelper() = default;
            std::string name;
            double loopIn = 0.0;
            double loopOut = 0.0;
            std::uint8_t loopInSet = 0;
            std::uint8_t loopOutSet = 0;
            std::array<std::uint8_t, 4> colour{};
        };
        virtual ~LoopDataHelper() = default;
        // Reads a stored value: false when its count or a name runs past its bytes (nothing is
        // read beyond them).
        bool read(const Blob& stored);
        Blob write() const;
        // Beat positions to sample positions, for the first eight regions that have both
        // positions set: first beat 1 + samples per beat at tempo 1 x beats; 0.0 without a
        // sample rate.
        void convertToSamples(const BeatDataHelper& beats);

        std::vector<LoopRegionHelper> regions;
    };

    DatabaseMigration1_0_0_to_1_1_0() : DatabaseMigrationBase({1, 0, 0}, {1, 1, 0}) {}

    // 14 without the meta connection, 15 without the performance connection, else 0.
    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    // Rewrites the loops of every track that has beat data and loops. A value it cannot read
    // fails the step (kDamagedValue, logged with the track); a failed write fails it too.
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
