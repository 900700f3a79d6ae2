#include "Settings/IniFileManager.h"

namespace NX {

LIniFileManager::LIniFileManager() = default;

LIniFileManager::~LIniFileManager() = default;

} // namespace NX
