// Paths of the unit's file system. On the unit they stand as written; on a desktop and in tests
// the environment variable BENCHTEST_ROOT names a folder that stands in for the unit's root and
// is put in front of every such path. Any thread.
#pragma once

#include "Utilities/Storage/StringT.h"

namespace NX {
namespace WM55 {

// BENCHTEST_ROOT followed by the absolute unit path (the path alone when the variable is unset).
String UnitPath(const char* path);

// The player program on the unit.
constexpr const char* kPlayerProgramPath = "/usr/Korvel/QB24";

} // namespace WM55
} // namespace NX
