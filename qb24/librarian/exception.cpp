#include "librarian/exception.h"

#include <utility>

namespace librarian {

exception::exception(int code, std::string message) : message(std::move(message)), code(code) {}

} // namespace librarian
