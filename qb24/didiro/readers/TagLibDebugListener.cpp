#include "didiro/readers/TagLibDebugListener.h"

#include "tables/LoggingCategories.h"

#include <taglib/tstring.h>

#include <QLoggingCategory>
#include <QString>

#include <mutex>

void TagLibDebugListener::printMessage(const TagLib::String& message)
{
    if (!lcMetadataReaderTaglib().isDebugEnabled())
        return;
    const std::wstring wide = message.toWString();
    qCDebug(lcMetadataReaderTaglib)
        << QString::fromUcs4(reinterpret_cast<const uint*>(wide.data()), int(wide.size()));
}

void TagLibDebugListener::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static TagLibDebugListener listener;
        TagLib::setDebugListener(&listener);
        qCDebug(lcMetadataReaderTaglib).noquote()
            << "init" << lcMetadataReaderTaglib().categoryName();
    });
}
