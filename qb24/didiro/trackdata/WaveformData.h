// WaveformData<Block>: a waveform of band levels of a track, grown chunk by chunk while an
// analysis runs and stored as one chunk in the library's waveform columns; with its two block
// types TriBandRms (the overview strip) and WaveformBlockRms (the high-resolution scrolling
// waveform). Changed only by the track data on its thread; the waveform views read the fields
// through zul::refptr.
#pragma once

#include "statemap/base/refptr.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

// Three band levels, one byte each (level = byte / 255).
struct TriBandRms
{
    uint8_t bands[3] = {0, 0, 0};

    std::array<float, 3> toFloats() const
    {
        return {bands[0] / 255.0f, bands[1] / 255.0f, bands[2] / 255.0f};
    }
};
static_assert(sizeof(TriBandRms) == 3, "overview blocks are 3 bytes");

// Two triples of band levels (bytes 0-2 and 3-5), each read like a TriBandRms.
struct WaveformBlockRms
{
    uint8_t bands[6] = {0, 0, 0, 0, 0, 0};

    TriBandRms first() const { return TriBandRms{{bands[0], bands[1], bands[2]}}; }
    TriBandRms second() const { return TriBandRms{{bands[3], bands[4], bands[5]}}; }
};
static_assert(sizeof(WaveformBlockRms) == 6, "high-resolution blocks are 6 bytes");

template <class Block>
class WaveformData : public zul::refcounted
{
public:
    static constexpr int blockSize = int(sizeof(Block));

    // Complete when it holds all blocks of the waveform.
    bool isComplete() const { return totalBlocks > 0 && blocks.size() == totalBlocks; }

    // Merges one chunk: count (signed 64-bit), total and samples per block, then count blocks and
    // the maximum block (numbers big-endian). A chunk with count 0 (or no bytes) holds nothing.
    // Blocks beyond the total are skipped. A chunk that ends early, has a negative count or a
    // total beyond 32 bits, a samples-per-block value that is not positive and finite, or a
    // total below the blocks already held is corrupt: logged as a warning, nothing changes,
    // false.
    bool mergeChunk(const QByteArray& chunk);
    // The whole waveform as one chunk; an empty array while no block is held.
    QByteArray toByteArray() const;
    // One chunk of count blocks of a waveform of total blocks, with the maximum so far (the form
    // an analysis sends while it runs); count 0 gives the chunk that holds nothing.
    static QByteArray encodeChunk(const Block* first, size_t count, uint32_t total,
                                  double samplesPerBlock, const Block& maximum);

    uint32_t totalBlocks = 0;
    double samplesPerBlock = 70.0;
    std::vector<Block> blocks;
    // Per band the largest value, which the views scale by once the waveform is complete.
    Block maximum;
};

extern template class WaveformData<TriBandRms>;
extern template class WaveformData<WaveformBlockRms>;
