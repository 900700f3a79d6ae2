// Musical keys: conversion between the stored index, the chromatic form and the wheel position,
// and the key names of the five notations.
#include "librarian/KeyIndex.h"
#include "librarian/KeyNames.h"

#include <gtest/gtest.h>

using namespace librarian;

TEST(KeyTest, ConversionCases)
{
    const struct
    {
        int index, from, to, expected;
    } cases[] = {
        {-1, KeyFormWheel, KeyFormChromatic, -1},
        {-1, KeyFormChromatic, KeyFormWheel, -1},
        {-1, KeyFormStoredIndex, KeyFormChromatic, -1},
        {-1, 7, 0, -1},
        {9, KeyFormChromatic, KeyFormWheel, 6},   // A major
        {21, KeyFormChromatic, KeyFormWheel, 1},  // A minor
        {0, KeyFormChromatic, KeyFormWheel, 0},   // C major
        {12, KeyFormChromatic, KeyFormWheel, 19}, // C minor
        {1, KeyFormChromatic, KeyFormWheel, 14},  // D flat major
        {13, KeyFormChromatic, KeyFormWheel, 9},  // C sharp minor
        {9, KeyFormChromatic, KeyFormStoredIndex, 6},
        {1, KeyFormWheel, KeyFormChromatic, 9}, // A minor: root without the minor offset
        {19, KeyFormWheel, KeyFormChromatic, 0},
        {7, KeyFormWheel, KeyFormStoredIndex, 7},
        {7, KeyFormStoredIndex, KeyFormWheel, 7},
        {7, KeyFormStoredIndex, KeyFormChromatic, 6},
        {5, KeyFormWheel, KeyFormWheel, 5},
        {5, KeyFormChromatic, KeyFormChromatic, 5}, // no conversion asked
        {5, KeyFormStoredIndex, KeyFormStoredIndex, 5},
        {5, 3, KeyFormWheel, 5}, // unknown form: unchanged
        // Stored numbers outside the tables are no key and never index past them.
        {24, KeyFormWheel, KeyFormChromatic, -1},
        {-2, KeyFormWheel, KeyFormStoredIndex, -1},
        {24, KeyFormStoredIndex, KeyFormWheel, -1},
        {99, KeyFormStoredIndex, KeyFormChromatic, -1},
        {24, KeyFormChromatic, KeyFormWheel, -1},
        {-13, KeyFormChromatic, KeyFormStoredIndex, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertKeyIndex(c.index, c.from, c.to), c.expected)
            << c.index << " from " << c.from << " to " << c.to;
}

TEST(KeyTest, EveryKeySurvivesTheRoundTrips)
{
    for (int position = 0; position < kKeyCount; ++position) {
        const int root = convertKeyIndex(position, KeyFormWheel, KeyFormChromatic);
        const int chromatic = root + (position % 2 == 1 ? 12 : 0);
        EXPECT_EQ(convertKeyIndex(chromatic, KeyFormChromatic, KeyFormWheel), position) << position;
        const int stored = convertKeyIndex(position, KeyFormWheel, KeyFormStoredIndex);
        EXPECT_EQ(convertKeyIndex(stored, KeyFormStoredIndex, KeyFormWheel), position) << position;
        EXPECT_EQ(convertKeyIndex(stored, KeyFormStoredIndex, KeyFormChromatic), root) << position;
        EXPECT_EQ(keyRootPitchClass(position), root);
    }
    EXPECT_EQ(keyRootPitchClass(24), -1);
}

TEST(KeyTest, NamesOfTheFiveNotations)
{
    const struct
    {
        int block, key;
        const char* name;
    } cases[] = {
        {0, 14, "Db"},  {1, 14, "C#"},  {2, 14, "Db"}, {3, 14, "8d"}, {4, 14, "3B"},
        {0, 0, "C"},    {0, 1, "Am"},   {0, 7, "F#m"}, {2, 7, "Gbm"}, {1, 19, "Cm"},
        {1, 15, "A#m"}, {3, 23, "12m"}, {4, 10, "1B"}, {4, 23, "7A"}, {0, 24, ""},
        {0, -2, ""},    {0, -1, ""},    {5, 3, ""},    {-1, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyName(c.block, c.key), QString::fromLatin1(c.name)) << c.block << "/" << c.key;
    EXPECT_EQ(keyNameTable()[4 * 24 + 23], QStringLiteral("7A"));
}

TEST(KeyTest, SearchMatchesNamesIgnoringCase)
{
    const struct
    {
        int block;
        const char* text;
        std::vector<int> keys;
    } cases[] = {
        {0, "a", {1, 6, 16}},
        {3, "12", {22, 23}},
        {4, "12", {8, 9}},
        {0, "M", {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}},
        {1, "#", {7, 9, 11, 12, 13, 14, 15, 16, 18, 20}},
        {0, "x", {}},
        {5, "C", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyNumbersMatching(c.block, QString::fromLatin1(c.text)), c.keys)
            << c.block << " " << c.text;
}
