// KeyCode: one key of the keyboard handling. code holds a character in bits 0-15 (a character
// key) or, with bit 29 set, a virtual key in bits 16-23; bits 24-28 are the modifiers (Ctrl,
// Shift, Alt, Cmd, a fifth one). modifierPairs records which side (left/right) of each modifier was
// asked for; the extra byte is carried along. A default KeyCode (code 0x80000000) stands for no
// key. Plain value.
#pragma once

#include <cstdint>

namespace NX {

struct KeyCode
{
    // Modifier request flags (three bits per modifier: the modifier, its left key, its right key).
    enum ModifierFlags {
        kCtrl = 0x1,
        kCtrlLeft = 0x2,
        kCtrlRight = 0x4,
        kShift = 0x8,
        kShiftLeft = 0x10,
        kShiftRight = 0x20,
        kAlt = 0x40,
        kAltLeft = 0x80,
        kAltRight = 0x100,
        kCmd = 0x200,
        kCmdLeft = 0x400,
        kCmdRight = 0x800,
        kFifth = 0x1000
    };
    // Bits of the code word.
    static constexpr int32_t kVirtualKeyBit = 0x20000000;
    static constexpr int32_t kCtrlBit = 0x1000000;
    static constexpr int32_t kShiftBit = 0x2000000;
    static constexpr int32_t kAltBit = 0x4000000;
    static constexpr int32_t kCmdBit = 0x8000000;
    static constexpr int32_t kFifthBit = 0x10000000;
    static constexpr int32_t kNoKey = static_cast<int32_t>(0x80000000u);

    int32_t code = kNoKey;
    int32_t modifierPairs = 0;
    uint8_t extra = 0;

    KeyCode() = default;
    KeyCode(int32_t codeWord, int32_t pairs, uint8_t extraByte)
        : code(codeWord), modifierPairs(pairs), extra(extraByte)
    {}

    // A virtual key (its number in bits 16-23, bit 29 set) with the modifiers of the flags.
    static KeyCode FromVirtualKey(int key, int modifierFlags)
    {
        return KeyCode(kVirtualKeyBit + ((key & 0xFF) << 16) + ModifierBits(modifierFlags),
                       ModifierPairs(modifierFlags), 0);
    }
    // A ready code (a character) with the modifier bits of the flags added.
    static KeyCode FromCode(int codeWord, int modifierFlags)
    {
        return KeyCode(codeWord + ModifierBits(modifierFlags), ModifierPairs(modifierFlags), 0);
    }

    // The code bits of the modifier flags: 0x1 bit 24, 0x8 bit 25, 0x40 bit 26, 0x200 bit 27,
    // 0x1000 bit 28.
    static int32_t ModifierBits(int flags)
    {
        int32_t bits = 0;
        if (flags & kCtrl)
            bits += kCtrlBit;
        if (flags & kShift)
            bits += kShiftBit;
        if (flags & kAlt)
            bits += kAltBit;
        if (flags & kCmd)
            bits += kCmdBit;
        if (flags & kFifth)
            bits += kFifthBit;
        return bits;
    }
    // The left/right pairs asked for: bit 0 left Shift, 1 right Shift, 2 left Ctrl, 3 right Ctrl,
    // 4 left Alt, 5 right Alt, 6 left Cmd, 7 right Cmd.
    static int32_t ModifierPairs(int flags)
    {
        int32_t pairs = 0;
        auto both = [flags](int a, int b) { return (flags & a) && (flags & b); };
        if (both(kShift, kShiftLeft))
            pairs |= 0x1;
        if (both(kShift, kShiftRight))
            pairs |= 0x2;
        if (both(kCtrl, kCtrlLeft))
            pairs |= 0x4;
        if (both(kCtrl, kCtrlRight))
            pairs |= 0x8;
        if (both(kAlt, kAltLeft))
            pairs |= 0x10;
        if (both(kAlt, kAltRight))
            pairs |= 0x20;
        if (both(kCmd, kCmdLeft))
            pairs |= 0x40;
        if (both(kCmd, kCmdRight))
            pairs |= 0x80;
        return pairs;
    }

    // The modifier request mask of this key (Ctrl 0x1, Shift 0x8, Alt 0x40, Cmd 0x200, fifth
    // 0x1000, with the left/right bits of the pairs that go with a set modifier).
    int GetModifierMask() const
    {
        int mask = 0;
        if (code & kCtrlBit)
            mask |= kCtrl | ((modifierPairs & 0x4) ? kCtrlLeft : 0) |
                    ((modifierPairs & 0x8) ? kCtrlRight : 0);
        if (code & kShiftBit)
            mask |= kShift | ((modifierPairs & 0x1) ? kShiftLeft : 0) |
                    ((modifierPairs & 0x2) ? kShiftRight : 0);
        if (code & kAltBit)
            mask |= kAlt | ((modifierPairs & 0x10) ? kAltLeft : 0) |
                    ((modifierPairs & 0x20) ? kAltRight : 0);
        if (code & kCmdBit)
            mask |= kCmd | ((modifierPairs & 0x40) ? kCmdLeft : 0) |
                    ((modifierPairs & 0x80) ? kCmdRight : 0);
        if (code & kFifthBit)
            mask |= kFifth;
        return mask;
    }

    bool IsVirtualKey() const { return code >= 0 && (code & 0xFF0000) != 0; }
    int GetVirtualKey() const { return (code >> 16) & 0xFF; }
    int GetCharacter() const { return code & 0xFFFF; }

    // Two character keys match when they differ at most in Ctrl and Shift; any other codes must be
    // equal. modifierPairs and extra are not compared.
    bool operator==(const KeyCode& other) const
    {
        const int32_t a = code;
        const int32_t b = other.code;
        if (a >= 0 && (a & 0xFF0000) == 0 && b >= 0 && (b & 0xFF0000) == 0)
            return ((a ^ b) & ~(kCtrlBit | kShiftBit)) == 0;
        return a == b;
    }
    bool operator!=(const KeyCode& other) const { return !(*this == other); }
};

} // namespace NX
