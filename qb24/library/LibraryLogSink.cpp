#include "library/LibraryLogSink.h"

#include "tables/LoggingCategories.h"

void libraryLogSink(librarian::LoggingObject::Level level, const std::string& scope,
                    const std::string& message)
{
    const QString text = QString::fromStdString(message);
    const QString where = QString::fromStdString(scope);
    switch (level) {
    case librarian::LoggingObject::Debug:
        qCDebug(lcBrellixLibrarian).noquote() << "(" << where << ")" << text;
        break;
    case librarian::LoggingObject::Info:
        qCInfo(lcBrellixLibrarian).noquote() << "(" << where << ")" << text;
        break;
    case librarian::LoggingObject::Warning:
        qCWarning(lcBrellixLibrarian).noquote() << "(" << where << ")" << text;
        break;
    case librarian::LoggingObject::Critical:
        qCCritical(lcBrellixLibrarian).noquote() << "(" << where << ")" << text;
        break;
    case librarian::LoggingObject::Fatal:
        qFatal("Librarian: (%s) %s", scope.c_str(), message.c_str());
    }
}
