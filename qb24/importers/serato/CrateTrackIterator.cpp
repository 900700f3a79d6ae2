#include "importers/serato/CrateTrackIterator.h"

#include "tables/LoggingCategories.h"

namespace SeratoDB {

CrateTrackIterator::CrateTrackIterator(std::unique_ptr<StreamReader> reader)
    : m_reader(std::move(reader))
{
    StreamReader::startRecords(m_reader, [this] { return next(); });
}

bool CrateTrackIterator::next()
{
    if (!m_reader)
        return false;
    while (!m_reader->atEnd()) {
        m_current.clear();
        FieldHeader header;
        bool more = m_reader->readHeaderChecked(header);
        while (more && !header.isZero() && !header.hasTag("otrk")) {
            if (header.hasTag("ptrk"))
                more = m_reader->readString(m_current, header);
            else
                more = m_reader->skipField(header);
        }
        if (!m_current.isEmpty())
            return true;
        qCWarning(lcSeratoDB) << "TrackRef is corrupted: no track path";
    }
    return false;
}

} // namespace SeratoDB
