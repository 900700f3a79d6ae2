#include "librarian/LoggingObject.h"

namespace librarian {

LoggingObject::LoggingObject(LogCallback callback, std::string prefix)
    : m_logCallback(std::move(callback)), m_logPrefix(std::move(prefix))
{}

LoggingObject::~LoggingObject() = default;

} // namespace librarian
