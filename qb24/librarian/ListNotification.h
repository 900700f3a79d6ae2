// The notifications about lists that the library posts through the librarian's zul::Notifier.
// Plain records, delivered synchronously on the posting thread. (The list operations add the
// other kinds - removed, renamed, track count and order changes - with their payloads.)
#pragma once

#include <memory>

namespace librarian {

class List;

namespace ListNotification {

// A list was created; `list` is the new row.
struct Added
{
    std::shared_ptr<List> list;
};

} // namespace ListNotification
} // namespace librarian
