#include "importers/serato/TrackIterator.h"

#include "tables/LoggingCategories.h"

namespace SeratoDB {

TrackIterator::TrackIterator(std::unique_ptr<StreamReader> reader) : m_reader(std::move(reader))
{
    StreamReader::startRecords(m_reader, [this] { return next(); });
}

void TrackIterator::readFileSize(TrackRecord& record, FieldHeader& header)
{
    const int start = m_reader->position();
    const char* data = m_reader->take(4);
    if (!data) {
        m_reader->skipField(header); // reports the missing bytes and recovers
        return;
    }
    const auto byte = [data](int i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]));
    };
    const std::uint32_t value = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    FieldHeader next;
    if (m_reader->readHeader(next)) {
        record.hasFileSize = true;
        record.fileSize = value;
        header = next;
        return;
    }
    m_reader->moveBackTo(start);
    m_reader->tryRecovery(header);
    if (m_reader->position() - start > 4 + FieldHeader::kSize) {
        record.hasFileSize = true;
        record.fileSize = value;
    }
}

bool TrackIterator::next()
{
    if (!m_reader)
        return false;
    while (!m_reader->atEnd()) {
        TrackRecord record;
        FieldHeader header;
        bool more = m_reader->readHeaderChecked(header);
        while (more && !header.isZero() && !header.hasTag("otrk")) {
            const QByteArray tag = header.tag();
            if (QString* field = record.textField(tag.constData())) {
                more = m_reader->readString(*field, header);
            } else if (header.hasTag("ufsb")) {
                if (record.hasFileSize) {
                    m_reader->dumpPosition();
                    qCWarning(lcSeratoDB) << "Data was already read" << header.toNumber();
                    m_reader->moveBackTo(m_reader->position() - FieldHeader::kSize);
                    break;
                }
                readFileSize(record, header);
            } else {
                more = m_reader->skipField(header);
            }
        }
        if (record.path.isEmpty())
            qCWarning(lcSeratoDB) << "Track is corrupted: no track path";
        m_current = std::move(record);
        if (!m_current.path.isEmpty())
            return true;
    }
    return false;
}

} // namespace SeratoDB
