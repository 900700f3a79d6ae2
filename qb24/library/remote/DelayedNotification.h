// DelayedNotification: gathers changes of tracks that came from other units and announces them
// together later, so that the library's observers are called once per batch and not once per
// message. notify may be called from any thread.
#pragma once

#include <memory>

namespace librarian {
class Librarian;
}

class DelayedNotification
{
public:
    virtual ~DelayedNotification() = default;

    virtual void notify(std::shared_ptr<librarian::Librarian> librarian, long long universalId) = 0;
};
