// yqParameterRecord: the static description of one module parameter (one entry of a module's
// parameter table). Tables are constant data that outlive every module; any thread may read them.
#pragma once

#include <cstdint>

class yqParameterType;

// Four-character code as a big-endian 32-bit number ('mute', 'text', 'K7pp', ...).
constexpr int32_t yqFourCC(const char (&code)[5])
{
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

struct yqParameterRecord
{
    // The record's own position in the table.
    int32_t index;
    // Identifier used by patches, assignments and findParameter; unique within a table (may be
    // null).
    const char* name;
    // 0 for an ordinary parameter; 'text' for a text data parameter; 'butn' for a button; 1 to 14
    // are roles only the owning module interprets.
    int32_t kindTag;
    // Value after construction and after resetParameters (normalised for typed parameters).
    float defaultValue;
    // Long name for displays.
    const char* displayName;
    // Value mapping and texts; null marks a data parameter whose content travels through
    // setData/getData under the parameter's index.
    yqParameterType* type;
    // Help text, often empty.
    const char* description;
    // Carried, not interpreted.
    int32_t flags;
};
