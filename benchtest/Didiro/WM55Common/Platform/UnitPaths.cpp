#include "Didiro/WM55Common/Platform/UnitPaths.h"

#include <cstdlib>
#include <string>

namespace NX {
namespace WM55 {

String UnitPath(const char* path)
{
    const char* root = std::getenv("BENCHTEST_ROOT");
    return String(((root ? std::string(root) : std::string()) + path).c_str());
}

} // namespace WM55
} // namespace NX
