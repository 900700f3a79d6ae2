#include "importers/rekordbox/PDBReader.h"

#include "importers/ForeignPath.h"
#include "tables/LoggingCategories.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kRowBase = 4;
constexpr qint64 kHeapOffset = 36;
constexpr int kGroupSize = 36;
// The fixed part of a track row: the fields and the 21 string-slot offsets.
constexpr int kTrackRowSize = 0x5e + 2 * 21;

quint32 u32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

quint16 u16(const QByteArray& bytes, int offset)
{
    return static_cast<quint16>(static_cast<unsigned char>(bytes[offset]) |
                                static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Where a name row's id and name lie, by table.
struct NameLayout
{
    int idOffset;
    int nameOffset;
};

std::optional<NameLayout> nameLayout(int tableType)
{
    switch (tableType) {
    case PDBReader::Genres:
    case PDBReader::Labels:
    case PDBReader::Artwork: return NameLayout{0x00, 0x04};
    case PDBReader::Artists: return NameLayout{0x04, 0x0a};
    case PDBReader::Albums: return NameLayout{0x0c, 0x16};
    default: return std::nullopt;
    }
}

} // namespace

PDBReader::PDBReader(const QString& rootPath) : m_rootPath(rootPath)
{
    if (QFileInfo(rootPath).isDir()) {
        const QString direct = rootPath + QLatin1String(kExportPath);
        const QString relative = rootPath + QStringLiteral("/.") + QLatin1String(kExportPath);
        if (QFileInfo(direct).isFile())
            m_filePath = direct;
        else if (QFileInfo(relative).isFile())
            m_filePath = relative;
    }
    if (m_filePath.isEmpty() || !QFileInfo(m_filePath).isFile())
        return;
    m_file = std::make_unique<QFile>(m_filePath);
    if (!m_file->open(QIODevice::ReadOnly))
        return;
    m_fileSize = m_file->size();
    const std::optional<QByteArray> header = readAt(0, 8);
    m_valid = header && u32(*header, 0) == 0 && u32(*header, 4) == kPageLength;
}

PDBReader::~PDBReader() = default;

std::optional<QByteArray> PDBReader::readAt(qint64 position, int n)
{
    if (!m_valid && position != 0)
        return std::nullopt;
    if (!m_file || !m_file->isOpen() || position < 0 || n < 0 || position + n > m_fileSize ||
        !m_file->seek(position))
        return std::nullopt;
    QByteArray bytes = m_file->read(n);
    if (bytes.size() != n)
        return std::nullopt;
    return bytes;
}

int PDBReader::readCounter()
{
    if (!m_valid || !QFileInfo::exists(m_filePath))
        return -1;
    const std::optional<QByteArray> counter = readAt(kLayoutWords[0], 4);
    return counter ? static_cast<int>(u32(*counter, 0)) : -1;
}

int PDBReader::indexTable(int tableType)
{
    const auto cached = m_rows.find(tableType);
    if (cached != m_rows.end())
        return static_cast<int>(cached->second.size());
    if (m_valid) {
        QSet<qint64> visited;
        qint64 page = 2 * static_cast<qint64>(tableType) + 1;
        while (!visited.contains(page)) {
            if (page * kPageLength + 4 > m_fileSize) {
                // A chain leading out of the file, or no first page of the tracks: the export
                // was cut. (A table without rows may have no page in a short file.)
                if (!visited.isEmpty() || tableType == Tracks)
                    m_damaged = true;
                break;
            }
            visited.insert(page);
            const std::optional<QByteArray> bytes = readAt(page * kPageLength, kPageLength);
            if (!bytes) {
                m_damaged = true;
                break;
            }
            const QByteArray& p = *bytes;
            const quint32 pageIndex = u32(p, 0x04);
            const int pageType = static_cast<int>(u32(p, 0x08));
            const qint32 next = static_cast<qint32>(u32(p, 0x0c));
            const int rowCountByte = static_cast<unsigned char>(p[0x18]);
            const int freeSize = u16(p, 0x1c);
            const int usedSize = u16(p, 0x1e);
            const int groups = static_cast<int>(std::ceil(
                static_cast<float>(static_cast<int>(kPageLength) - usedSize - freeSize - 40) /
                static_cast<float>(kGroupSize)));
            if (rowCountByte != 0 && groups > 0) {
                const int usable = std::min(groups, static_cast<int>(kPageLength) / kGroupSize);
                std::vector<qint64>& rows = m_rows[pageType];
                for (int g = 0; g < usable; ++g) {
                    const int groupEnd = static_cast<int>(kPageLength) - kGroupSize * g;
                    const quint16 present = u16(p, groupEnd - 4);
                    for (int k = 0; k < 16; ++k) {
                        if (present & (1u << k)) {
                            rows.push_back(static_cast<qint64>(pageIndex) * kPageLength +
                                           kHeapOffset + u16(p, groupEnd - 6 - 2 * k));
                        }
                    }
                }
            }
            if (next <= 0 || static_cast<quint32>(next) == pageIndex)
                break;
            page = next;
        }
    }
    return static_cast<int>(m_rows[tableType].size());
}

int PDBReader::rowCount(int tableType)
{
    return indexTable(tableType);
}

int PDBReader::clampRange(int& start, int& count, int tableType)
{
    const int n = rowCount(tableType);
    start = std::clamp(start, 0, n);
    if (count == INT_MAX)
        count = n;
    count = static_cast<int>(std::min<qint64>(static_cast<qint64>(start) + std::max(count, 0), n));
    return n;
}

qint64 PDBReader::rowPosition(int tableType, int index) const
{
    return m_rows.at(tableType).at(static_cast<std::size_t>(index)) + kRowBase;
}

QString PDBReader::readString(qint64 position)
{
    const std::optional<QByteArray> first = readAt(position, 1);
    if (!first)
        return QString();
    const auto kind = static_cast<unsigned char>((*first)[0]);
    if (kind == 0x90 || kind == 0x40) {
        const std::optional<QByteArray> header = readAt(position + 1, 3);
        if (!header)
            return QString();
        const int length = u16(*header, 0) - 4;
        if (length <= 0)
            return QString();
        const std::optional<QByteArray> body = readAt(position + 4, length);
        if (!body)
            return QString();
        if (kind == 0x40)
            return QString::fromUtf8(
                body->left(body->indexOf('\0') < 0 ? body->size() : body->indexOf('\0')));
        QTextCodec* codec = QTextCodec::codecForName("UTF-16LE");
        QString text = QTextCodec::codecForUtfText(*body, codec)->toUnicode(*body);
        const int zero = text.indexOf(QChar(0));
        return zero < 0 ? text : text.left(zero);
    }
    if (kind & 1) {
        const int length = (kind >> 1) - 1;
        if (length <= 0)
            return QString();
        const std::optional<QByteArray> body = readAt(position + 1, length);
        if (!body)
            return QString();
        const int zero = body->indexOf('\0');
        return QString::fromUtf8(zero < 0 ? *body : body->left(zero));
    }
    const std::optional<QByteArray> later = readAt(position + 2, 1);
    if (later && (static_cast<unsigned char>((*later)[0]) == 0x40 ||
                  static_cast<unsigned char>((*later)[0]) == 0x90))
        return readString(position + 2);
    return QString();
}

bool PDBReader::readNamed(int tableType, std::vector<PDBNamedRow>& rows, int start, int count,
                          bool budgeted)
{
    const std::optional<NameLayout> layout = nameLayout(tableType);
    if (!layout || !m_valid || !QFileInfo::exists(m_filePath) || rowCount(tableType) == 0)
        return true;
    clampRange(start, count, tableType);
    const std::size_t before = rows.size();
    qint64 units = 0;
    for (int i = start; i < count; ++i) {
        const qint64 position = rowPosition(tableType, i);
        const std::optional<QByteArray> id = readAt(position + layout->idOffset, 4);
        if (!id)
            continue; // a row beyond the end of the file
        PDBNamedRow row;
        row.id = static_cast<int>(u32(*id, 0));
        row.name = readString(position + layout->nameOffset);
        row.name.squeeze();
        units += row.name.size();
        if (budgeted && units > m_budgetLeft) {
            rows.resize(before);
            return false;
        }
        rows.push_back(std::move(row));
    }
    if (budgeted)
        m_budgetLeft -= units;
    return true;
}

void PDBReader::readGenres(std::vector<PDBGenre>& rows, int start, int count)
{
    readNamed(Genres, rows, start, count, true);
}

void PDBReader::readArtists(std::vector<PDBArtist>& rows, int start, int count)
{
    readNamed(Artists, rows, start, count, true);
}

void PDBReader::readAlbums(std::vector<PDBAlbum>& rows, int start, int count)
{
    readNamed(Albums, rows, start, count, true);
}

void PDBReader::readLabels(std::vector<PDBLabel>& rows, int start, int count)
{
    readNamed(Labels, rows, start, count, true);
}

void PDBReader::readArtwork(std::vector<PDBArtwork>& rows, int start, int count)
{
    std::vector<PDBNamedRow> named;
    if (!readNamed(Artwork, named, start, count, true))
        return;
    for (PDBNamedRow& row : named)
        rows.push_back(PDBArtwork{row.id, std::move(row.name)});
}

PDBNamedRow PDBReader::findRowById(int tableType, int id)
{
    const int n = rowCount(tableType);
    for (int offset = 0; offset < n; offset += 10) {
        std::vector<PDBNamedRow> block;
        readNamed(tableType, block, offset, 10, false);
        for (PDBNamedRow& row : block) {
            if (row.id == id)
                return row;
        }
    }
    return PDBNamedRow();
}

void PDBReader::readPlaylists(std::vector<PDBPlaylist>& rows, int start, int count)
{
    if (!m_valid || rowCount(PlaylistTree) == 0)
        return;
    clampRange(start, count, PlaylistTree);
    for (int i = start; i < count; ++i) {
        const qint64 position = rowPosition(PlaylistTree, i);
        const std::optional<QByteArray> fields = readAt(position, 0x14);
        if (!fields)
            continue;
        PDBPlaylist row;
        row.parentId = u32(*fields, 0x00);
        row.sortOrder = u32(*fields, 0x08);
        row.id = u32(*fields, 0x0c);
        row.isFolder = static_cast<qint32>(u32(*fields, 0x10)) > 0;
        row.name = readString(position + 0x14);
        rows.push_back(std::move(row));
    }
}

void PDBReader::readPlaylistEntries(std::vector<PDBPlaylistEntry>& rows, int start, int count)
{
    if (!m_valid || rowCount(PlaylistEntries) == 0)
        return;
    clampRange(start, count, PlaylistEntries);
    for (int i = start; i < count; ++i) {
        const std::optional<QByteArray> fields = readAt(rowPosition(PlaylistEntries, i), 12);
        if (fields)
            rows.push_back(PDBPlaylistEntry{u32(*fields, 0), u32(*fields, 4), u32(*fields, 8)});
    }
}

PDBTrack PDBReader::readTrackAt(int index)
{
    if (index < 0 || index >= rowCount(Tracks))
        return PDBTrack();
    return readTrack(rowPosition(Tracks, index) - kRowBase);
}

PDBTrack PDBReader::readTrack(qint64 position)
{
    const qint64 row = position + kRowBase;
    const std::optional<QByteArray> bytes = readAt(row, kTrackRowSize);
    if (!bytes)
        return PDBTrack();
    const QByteArray& b = *bytes;
    PDBTrack track;
    track.sampleRate = u32(b, 0x08);
    track.composerId = u32(b, 0x0c);
    track.fileSize = u32(b, 0x10);
    track.artworkId = u32(b, 0x1c);
    track.keyId = u32(b, 0x20);
    track.originalArtistId = u32(b, 0x24);
    track.labelId = u32(b, 0x28);
    track.remixerId = u32(b, 0x2c);
    track.bitrate = u32(b, 0x30);
    track.trackNumber = u32(b, 0x34);
    track.tempo = u32(b, 0x38);
    track.genreId = u32(b, 0x3c);
    track.albumId = u32(b, 0x40);
    track.artistId = u32(b, 0x44);
    track.id = u32(b, 0x48);
    track.year = static_cast<qint16>(u16(b, 0x50));
    track.sampleDepth = static_cast<qint16>(u16(b, 0x52));
    track.duration = static_cast<qint16>(u16(b, 0x54));
    track.rating = static_cast<unsigned char>(b[0x59]);
    const auto slot = [&](int s) {
        return readString(row + static_cast<qint16>(u16(b, 0x5e + 2 * s)));
    };
    track.analyzePath = slot(14);
    track.comment = slot(16);
    track.title = slot(17);
    track.filePath = slot(20);
    return track;
}

namespace {

quint32 u32be(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Walks the tags of one open analysis file; fills the lists or names what is wrong.
class AnalysisWalk
{
public:
    explicit AnalysisWalk(QFile& file) : m_file(file), m_size(file.size()) {}

    QString walk(std::vector<AnalysisCue>& basic, std::vector<AnalysisCue>& extended)
    {
        const std::optional<QByteArray> header = read(0, 8);
        if (!header)
            return QStringLiteral("shorter than its header");
        qint64 pos = u32be(*header, 4);
        if (pos > m_size)
            return QStringLiteral("header length %1 lies beyond the file").arg(pos);
        while (pos < m_size) {
            const std::optional<QByteArray> tag = read(pos, 12);
            if (!tag)
                return QStringLiteral("tag at %1 cut off").arg(pos);
            const QByteArray code = tag->left(4);
            const quint32 length = u32be(*tag, 8);
            const qint64 next = pos + length;
            if (length == 0)
                return QStringLiteral("tag at %1 has length 0").arg(pos);
            if (next > m_size)
                return QStringLiteral("tag at %1 reaches past the end of the file").arg(pos);
            if (code == "PCOB") {
                const std::optional<QByteArray> count = field(pos, next, 16, 4);
                if (!count)
                    return QStringLiteral("cue list at %1 is shorter than its fields").arg(pos);
                pos = static_cast<qint32>(u32be(*count, 0)) > 0 ? pos + 24 : next;
            } else if (code == "PCO2") {
                const std::optional<QByteArray> first = read(pos + 20, 4);
                pos = first && *first == "PCP2" ? pos + 20 : next;
            } else if (code == "PCPT" || code == "PCP2") {
                const bool isBasic = code == "PCPT";
                const std::optional<AnalysisCue> cue =
                    isBasic ? basicEntry(pos, next) : extendedEntry(pos, next);
                if (!cue)
                    return QStringLiteral("cue entry at %1 is shorter than its fields").arg(pos);
                (isBasic ? basic : extended).push_back(*cue);
                pos = next;
            } else {
                pos = next;
            }
        }
        return QString();
    }

private:
    std::optional<QByteArray> read(qint64 position, int n)
    {
        if (position < 0 || position + n > m_size || !m_file.seek(position))
            return std::nullopt;
        QByteArray bytes = m_file.read(n);
        if (bytes.size() != n)
            return std::nullopt;
        return bytes;
    }

    // n bytes at `offset` of the tag at `pos`, when they lie inside the tag.
    std::optional<QByteArray> field(qint64 pos, qint64 next, int offset, int n)
    {
        if (pos + offset + n > next)
            return std::nullopt;
        return read(pos + offset, n);
    }

    std::optional<AnalysisCue> basicEntry(qint64 pos, qint64 next)
    {
        const std::optional<QByteArray> bytes = field(pos, next, 0, 36);
        if (!bytes)
            return std::nullopt;
        AnalysisCue cue;
        cue.hotCue = u32be(*bytes, 12);
        cue.isMemory = cue.hotCue == 0;
        cue.isLoop = static_cast<unsigned char>((*bytes)[28]) == 2;
        cue.time = u32be(*bytes, 32);
        if (cue.isLoop) {
            const std::optional<QByteArray> end = field(pos, next, 36, 4);
            if (!end)
                return std::nullopt;
            cue.loopTime = u32be(*end, 0);
        }
        return cue;
    }

    std::optional<AnalysisCue> extendedEntry(qint64 pos, qint64 next)
    {
        const std::optional<QByteArray> bytes = field(pos, next, 0, 44);
        if (!bytes)
            return std::nullopt;
        AnalysisCue cue;
        cue.hotCue = u32be(*bytes, 12);
        cue.isMemory = cue.hotCue == 0;
        cue.isLoop = static_cast<unsigned char>((*bytes)[16]) == 2;
        cue.time = u32be(*bytes, 20);
        if (cue.isLoop)
            cue.loopTime = u32be(*bytes, 24);
        const int length = static_cast<unsigned char>((*bytes)[43]);
        const std::optional<QByteArray> text = field(pos, next, 44, length);
        if (!text)
            return std::nullopt;
        for (int i = 0; i + 1 < length; i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>((*text)[i]) << 8 |
                                                    static_cast<unsigned char>((*text)[i + 1]));
            if (unit == 0)
                break;
            cue.comment.append(QChar(unit));
        }
        if (cue.isMemory) {
            cue.color = memoryCueColor(static_cast<unsigned char>((*bytes)[28]));
        } else {
            const std::optional<QByteArray> color = field(pos, next, 44 + length, 4);
            if (!color)
                return std::nullopt;
            cue.color = analysisCueColorWord(static_cast<unsigned char>((*color)[0]),
                                             static_cast<unsigned char>((*color)[1]),
                                             static_cast<unsigned char>((*color)[2]),
                                             static_cast<unsigned char>((*color)[3]));
        }
        return cue;
    }

    QFile& m_file;
    qint64 m_size;
};

} // namespace

bool PDBReader::readCueTags(const QString& analysisPath, std::vector<AnalysisCue>& basic,
                            std::vector<AnalysisCue>& extended)
{
    const QString path = m_rootPath + analysisPath;
    const ForeignPath::Result checked = ForeignPath({m_rootPath}).check(path);
    if (!checked.accepted()) {
        m_analysisError = ForeignPath::describe(path, checked.verdict);
        return false;
    }
    QFile file(checked.canonicalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_analysisError = path + QStringLiteral(": cannot be opened");
        return false;
    }
    std::vector<AnalysisCue> fileBasic;
    std::vector<AnalysisCue> fileExtended;
    const QString problem = AnalysisWalk(file).walk(fileBasic, fileExtended);
    if (!problem.isEmpty()) {
        m_analysisError = path + QStringLiteral(": ") + problem;
        return false;
    }
    basic.insert(basic.end(), fileBasic.begin(), fileBasic.end());
    extended.insert(extended.end(), fileExtended.begin(), fileExtended.end());
    m_analysisError.clear();
    return true;
}

bool PDBReader::readAnalysisCues(std::vector<AnalysisCue>& cues, const QString& datPath)
{
    std::vector<AnalysisCue> basic;
    std::vector<AnalysisCue> extended;
    if (!readCueTags(datPath, basic, extended))
        return false;
    QString extPath = datPath;
    extPath.replace(QStringLiteral(".DAT"), QStringLiteral(".EXT"), Qt::CaseSensitive);
    if (!readCueTags(extPath, basic, extended) &&
        QFileInfo::exists(m_rootPath + extPath))
        qCWarning(lcBrellixDatabaseRekordbox).noquote() << m_analysisError;
    m_analysisError.clear();
    mergeAnalysisCues(basic, extended, cues);
    return true;
}
