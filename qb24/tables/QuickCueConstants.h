// Fixed texts of the quick cues: the type text that the quick-cue control writes into the icon
// of each of its cues ("QuickCue%1Icon") while the cue is empty. Read-only; any thread.
#pragma once

namespace tables {

constexpr const char kQuickCueType[] = "quickcue";

} // namespace tables
