// Key names and key texts: a key code as the text of a string-table binding ("Ctrl+Alt+VKEY_F1",
// "Alt+[97]") and back, its display text for menus, and the virtual-key name and display tables
// (built on first use, kept for the process). Message thread.
#pragma once

#include "System/KeyCode.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

// The modifier prefixes "Ctrl+", "Alt+", "Shift+", "Cmd+", then the virtual key's name or "[%d]"
// with the character.
String KeyCodeToString(const KeyCode& key);
// The key a text names; the empty key code (virtual key 0, no modifiers) for an empty text.
KeyCode KeyCodeFromString(const String& text);
// The modifier prefixes, then the virtual key's display text or the printable character.
String KeyCodeToDisplayString(const KeyCode& key);
// The first name (in byte order) of a virtual-key code; empty when none.
String VirtualKeyName(int code);
// The code of a name; 0 for a name not in the table.
int VirtualKeyFromName(const String& name);
// The display text of a virtual-key code; empty when it has none.
String VirtualKeyDisplayName(int code);

} // namespace NX
