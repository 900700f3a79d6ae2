#include "library/LibraryTaskStarters.h"

#include <mutex>

namespace {

std::mutex& startersMutex()
{
    static std::mutex mutex;
    return mutex;
}

LibraryTaskStarters& startersTable()
{
    static LibraryTaskStarters starters;
    return starters;
}

} // namespace

void LibraryTaskStarters::install(LibraryTaskStarters starters)
{
    std::lock_guard<std::mutex> lock(startersMutex());
    startersTable() = std::move(starters);
}

LibraryTaskStarters LibraryTaskStarters::installed()
{
    std::lock_guard<std::mutex> lock(startersMutex());
    return startersTable();
}
