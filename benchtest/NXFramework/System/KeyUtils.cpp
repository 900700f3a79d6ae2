#include "System/KeyUtils.h"

#include "Include/Assert.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace NX {

namespace key_utils {

struct KeyNameRow
{
    const char* name;
    int code;
};

struct KeyDisplayRow
{
    int code;
    const char* text;
};

// The virtual-key names and the display rows (a code's first row wins).
// clang-format off
const KeyNameRow kVirtualKeyNames[] = {
    {"VKEY_BACK", 8},
    {"VKEY_TAB", 9},
    {"VKEY_CLEAR", 12},
    {"VKEY_RETURN", 13},
    {"VKEY_SHIFT", 16},
    {"VKEY_CONTROL", 17},
    {"VKEY_MENU", 18},
    {"VKEY_PAUSE", 19},
    {"VKEY_CAPITAL", 20},
    {"VKEY_KANA", 21},
    {"VKEY_HANGEUL", 21},
    {"VKEY_HANGUL", 21},
    {"VKEY_JUNJA", 23},
    {"VKEY_FINAL", 24},
    {"VKEY_HANJA", 25},
    {"VKEY_KANJI", 25},
    {"VKEY_ESCAPE", 27},
    {"VKEY_CONVERT", 28},
    {"VKEY_NONCONVERT", 29},
    {"VKEY_ACCEPT", 30},
    {"VKEY_MODECHANGE", 31},
    {"VKEY_SPACE", 32},
    {"VKEY_PAGEUP", 33},
    {"VKEY_PAGEDN", 34},
    {"VKEY_END", 35},
    {"VKEY_HOME", 36},
    {"VKEY_LEFT", 37},
    {"VKEY_UP", 38},
    {"VKEY_RIGHT", 39},
    {"VKEY_DOWN", 40},
    {"VKEY_SELECT", 41},
    {"VKEY_PRINT", 42},
    {"VKEY_EXECUTE", 43},
    {"VKEY_SNAPSHOT", 44},
    {"VKEY_INSERT", 45},
    {"VKEY_DELETE", 46},
    {"VKEY_HELP", 47},
    {"VKEY_0", 48},
    {"VKEY_1", 49},
    {"VKEY_2", 50},
    {"VKEY_3", 51},
    {"VKEY_4", 52},
    {"VKEY_5", 53},
    {"VKEY_6", 54},
    {"VKEY_7", 55},
    {"VKEY_8", 56},
    {"VKEY_9", 57},
    {"VKEY_A", 65},
    {"VKEY_B", 66},
    {"VKEY_C", 67},
    {"VKEY_D", 68},
    {"VKEY_E", 69},
    {"VKEY_F", 70},
    {"VKEY_G", 71},
    {"VKEY_H", 72},
    {"VKEY_I", 73},
    {"VKEY_J", 74},
    {"VKEY_K", 75},
    {"VKEY_L", 76},
    {"VKEY_M", 77},
    {"VKEY_N", 78},
    {"VKEY_O", 79},
    {"VKEY_P", 80},
    {"VKEY_Q", 81},
    {"VKEY_R", 82},
    {"VKEY_S", 83},
    {"VKEY_T", 84},
    {"VKEY_U", 85},
    {"VKEY_V", 86},
    {"VKEY_W", 87},
    {"VKEY_X", 88},
    {"VKEY_Y", 89},
    {"VKEY_Z", 90},
    {"VKEY_LWIN", 91},
    {"VKEY_RWIN", 92},
    {"VKEY_APPS", 93},
    {"VKEY_SLEEP", 95},
    {"VKEY_NUMPAD0", 96},
    {"VKEY_NUMPAD1", 97},
    {"VKEY_NUMPAD2", 98},
    {"VKEY_NUMPAD3", 99},
    {"VKEY_NUMPAD4", 100},
    {"VKEY_NUMPAD5", 101},
    {"VKEY_NUMPAD6", 102},
    {"VKEY_NUMPAD7", 103},
    {"VKEY_NUMPAD8", 104},
    {"VKEY_NUMPAD9", 105},
    {"VKEY_MULTIPLY", 106},
    {"VKEY_ADD", 107},
    {"VKEY_SEPARATOR", 108},
    {"VKEY_SUBTRACT", 109},
    {"VKEY_DECIMAL", 110},
    {"VKEY_DIVIDE", 111},
    {"VKEY_F1", 112},
    {"VKEY_F2", 113},
    {"VKEY_F3", 114},
    {"VKEY_F4", 115},
    {"VKEY_F5", 116},
    {"VKEY_F6", 117},
    {"VKEY_F7", 118},
    {"VKEY_F8", 119},
    {"VKEY_F9", 120},
    {"VKEY_F10", 121},
    {"VKEY_F11", 122},
    {"VKEY_F12", 123},
    {"VKEY_F13", 124},
    {"VKEY_F14", 125},
    {"VKEY_F15", 126},
    {"VKEY_F16", 127},
    {"VKEY_F17", 128},
    {"VKEY_F18", 129},
    {"VKEY_F19", 130},
    {"VKEY_F20", 131},
    {"VKEY_F21", 132},
    {"VKEY_F22", 133},
    {"VKEY_F23", 134},
    {"VKEY_F24", 135},
    {"VKEY_NUMLOCK", 144},
    {"VKEY_SCROLL", 145},
    {"VKEY_OEM_NEC_EQUAL", 146},
    {"VKEY_OEM_FJ_JISHO", 146},
    {"VKEY_OEM_FJ_MASSHOU", 147},
    {"VKEY_OEM_FJ_TOUROKU", 148},
    {"VKEY_OEM_FJ_LOYA", 149},
    {"VKEY_OEM_FJ_ROYA", 150},
    {"VKEY_LSHIFT", 160},
    {"VKEY_RSHIFT", 161},
    {"VKEY_LCONTROL", 162},
    {"VKEY_RCONTROL", 163},
    {"VKEY_LMENU", 164},
    {"VKEY_RMENU", 165},
    {"VKEY_BROWSER_BACK", 166},
    {"VKEY_BROWSER_FORWARD", 167},
    {"VKEY_BROWSER_REFRESH", 168},
    {"VKEY_BROWSER_STOP", 169},
    {"VKEY_BROWSER_SEARCH", 170},
    {"VKEY_BROWSER_FAVORITES", 171},
    {"VKEY_BROWSER_HOME", 172},
    {"VKEY_VOLUME_MUTE", 173},
    {"VKEY_VOLUME_DOWN", 174},
    {"VKEY_VOLUME_UP", 175},
    {"VKEY_MEDIA_NEXT_TRACK", 176},
    {"VKEY_MEDIA_PREV_TRACK", 177},
    {"VKEY_MEDIA_STOP", 178},
    {"VKEY_MEDIA_PLAY_PAUSE", 179},
    {"VKEY_LAUNCH_MAIL", 180},
    {"VKEY_LAUNCH_MEDIA_SELECT", 181},
    {"VKEY_LAUNCH_APP1", 182},
    {"VKEY_LAUNCH_APP2", 183}
};
const KeyDisplayRow kDisplayRows[] = {
    {12, "Clear"},
    {13, "Return"},
    {16, "Shift"},
    {17, "Control"},
    {18, "Menu"},
    {19, "Pause"},
    {20, "Capital"},
    {21, "Kana"},
    {21, "Hangeul"},
    {21, "Hangul"},
    {23, "Junja"},
    {24, "Final"},
    {25, "Hanja"},
    {25, "Kanji"},
    {27, "Escape"},
    {28, "Convert"},
    {29, "Non-convert"},
    {30, "Accept"},
    {31, "Mode Change"},
    {32, "Space"},
    {33, "Page Up"},
    {34, "Page Down"},
    {35, "End"},
    {36, "Home"},
    {37, "Left Arrow"},
    {38, "Up Arrow"},
    {39, "Right Arrow"},
    {40, "Down Arrow"},
    {41, "Select"},
    {42, "Print"},
    {43, "Execute"},
    {44, "Snapshot"},
    {45, "Insert"},
    {46, "Del"},
    {47, "Help"},
    {48, "0"},
    {49, "1"},
    {50, "2"},
    {51, "3"},
    {52, "4"},
    {53, "5"},
    {54, "6"},
    {55, "7"},
    {56, "8"},
    {57, "9"},
    {65, "A"},
    {66, "B"},
    {67, "C"},
    {68, "D"},
    {69, "E"},
    {70, "F"},
    {71, "G"},
    {72, "H"},
    {73, "I"},
    {74, "J"},
    {75, "K"},
    {76, "L"},
    {77, "M"},
    {78, "N"},
    {79, "O"},
    {80, "P"},
    {81, "Q"},
    {82, "R"},
    {83, "S"},
    {84, "T"},
    {85, "U"},
    {86, "V"},
    {87, "W"},
    {88, "X"},
    {89, "Y"},
    {90, "Z"},
    {91, "Left Win"},
    {92, "Right Win"},
    {93, "Apps"},
    {95, "Sleep"},
    {96, "Numpad 0"},
    {97, "Numpad 1"},
    {98, "Numpad 2"},
    {99, "Numpad 3"},
    {100, "Numpad 4"},
    {101, "Numpad 5"},
    {102, "Numpad 6"},
    {103, "Numpad 7"},
    {104, "Numpad 8"},
    {105, "Numpad 9"},
    {106, "*"},
    {107, "+"},
    {108, "Separator"},
    {109, "-"},
    {110, "."},
    {111, "/"},
    {112, "F1"},
    {113, "F2"},
    {114, "F3"},
    {115, "F4"},
    {116, "F5"},
    {117, "F6"},
    {118, "F7"},
    {119, "F8"},
    {120, "F9"},
    {121, "F10"},
    {122, "F11"},
    {123, "F12"},
    {124, "F13"},
    {125, "F14"},
    {126, "F15"},
    {127, "F16"},
    {128, "F17"},
    {129, "F18"},
    {130, "F19"},
    {131, "F20"},
    {132, "F21"},
    {133, "F22"},
    {134, "F23"},
    {135, "F24"},
    {144, "Numlock"},
    {145, "Scroll"},
    {146, "NEC Equal"},
    {146, "Jisho"},
    {147, "Masshou"},
    {148, "Touroku"},
    {149, "Loya"},
    {150, "Roya"},
    {160, "Left Shift"},
    {161, "Right Shift"},
    {162, "Left Control"},
    {163, "Right Control"},
    {164, "Left Menu"},
    {165, "Right Menu"},
    {166, "Browser Back"},
    {167, "Browser Forward"},
    {168, "Browser Refresh"},
    {169, "Browser Stop"},
    {170, "Browser Search"},
    {171, "Browser Favorites"},
    {172, "Browser Home"},
    {173, "Volume Mute"},
    {174, "Volume Down"},
    {175, "Volume Up"},
    {176, "Media Next Track"},
    {177, "Media Prev Track"},
    {178, "Media Stop"},
    {179, "Media Play Pause"},
    {180, "Launch Mail"},
    {181, "Launch Media Select"},
    {182, "Launch App 1"},
    {183, "Launch App 2"}
};
// clang-format on

// Ordered by byte comparison of the names.
const std::map<std::string, int>& NameTable()
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        for (const KeyNameRow& row : kVirtualKeyNames)
            t.emplace(row.name, row.code);
        return t;
    }();
    return table;
}

const std::map<int, std::string>& DisplayTable()
{
    static const std::map<int, std::string> table = [] {
        std::map<int, std::string> t;
        for (const KeyDisplayRow& row : kDisplayRows)
            t.emplace(row.code, row.text); // the first row of a code wins
        return t;
    }();
    return table;
}

String ModifierPrefixes(int32_t code)
{
    String text;
    if (code & KeyCode::kCtrlBit)
        text += String("Ctrl+");
    if (code & KeyCode::kAltBit)
        text += String("Alt+");
    if (code & KeyCode::kShiftBit)
        text += String("Shift+");
    if (code & KeyCode::kCmdBit)
        text += String("Cmd+");
    return text;
}

} // namespace key_utils

String VirtualKeyName(int code)
{
    for (const auto& entry : key_utils::NameTable())
        if (entry.second == code)
            return String(entry.first.c_str());
    return String();
}

int VirtualKeyFromName(const String& name)
{
    const auto& table = key_utils::NameTable();
    auto it = table.find(name.GetString());
    return it == table.end() ? 0 : it->second;
}

String VirtualKeyDisplayName(int code)
{
    const auto& table = key_utils::DisplayTable();
    auto it = table.find(code);
    return it == table.end() ? String() : String(it->second.c_str());
}

String KeyCodeToString(const KeyCode& key)
{
    String text = key_utils::ModifierPrefixes(key.code);
    if (key.code < 0)
        return text;
    if ((key.code & 0xFF0000) != 0)
        return text + VirtualKeyName((key.code >> 16) & 0xFF);
    return text + String::Format("[%d]", key.code & 0xFFFF);
}

KeyCode KeyCodeFromString(const String& text)
{
    const KeyCode empty(KeyCode::kVirtualKeyBit, 0, 0);
    if (text.IsEmpty())
        return empty;
    std::string upper = text.GetString();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool ctrl = upper.find("CTRL") != std::string::npos;
    const bool alt = upper.find("ALT") != std::string::npos;
    const bool shift = upper.find("SHIFT") != std::string::npos;
    const bool command = upper.find("COMMAND") != std::string::npos;
    const size_t vkey = upper.find("VKEY_");
    if (vkey != std::string::npos) {
        const int code = VirtualKeyFromName(String(upper.c_str() + vkey));
        const int flags = (ctrl ? KeyCode::kCtrl : 0) | (alt ? KeyCode::kAlt : 0) |
                          (shift ? KeyCode::kShift : 0) | (command ? KeyCode::kCmd : 0);
        return KeyCode::FromVirtualKey(code, flags);
    }
    // A character key: Ctrl and Shift are not part of its text.
    if (ctrl || shift)
        ReportAssertion("System/KeyUtils", 60);
    const int flags = alt ? KeyCode::kAlt : 0;
    const std::string original = text.GetString();
    const size_t open = original.find('[');
    if (open != std::string::npos) {
        const size_t close = original.find(']', open);
        if (close == std::string::npos)
            return empty;
        const int character =
            std::atoi(original.substr(open + 1, close - open - 1).c_str()) & 0xFFFF;
        return KeyCode::FromCode(character, flags);
    }
    return KeyCode::FromCode(static_cast<unsigned char>(original.back()), flags);
}

String KeyCodeToDisplayString(const KeyCode& key)
{
    String text = key_utils::ModifierPrefixes(key.code);
    if ((key.code & 0xFF0000) != 0)
        return text + VirtualKeyDisplayName((key.code >> 16) & 0xFF);
    const int character = key.code & 0xFFFF;
    if (character >= 1 && character <= 26)
        return text + String("Ctrl+") + String(static_cast<char>(character + 64));
    if (character >= 33 && character <= 126)
        return text + String(static_cast<char>(character));
    return text;
}

} // namespace NX
