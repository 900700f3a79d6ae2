#include "importers/rekordbox/RekordboxXmlReader.h"

#include "importers/ForeignXml.h"
#include "tables/LoggingCategories.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Folders nested deeper than this are left out.
constexpr int kMaxDepth = 64;

std::optional<long long> toInt64(const QDomElement& element, const char* name)
{
    bool ok = false;
    const qint64 value = element.attribute(QLatin1String(name)).toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

std::optional<int> toInt(const QDomElement& element, const char* name)
{
    return RekordboxXmlReader::optionalInt(element.attribute(QLatin1String(name)));
}

std::optional<double> toDouble(const QDomElement& element, const char* name)
{
    bool ok = false;
    const double value = element.attribute(QLatin1String(name)).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString text(const QDomElement& element, const char* name)
{
    return element.attribute(QLatin1String(name));
}

void warn(QStringList& warnings, const QString& message)
{
    qCWarning(lcBrellixDatabase).noquote() << message;
    warnings.append(message);
}

} // namespace

bool RekordboxXmlTrack::hasHotCues() const
{
    return std::any_of(hotCues.begin(), hotCues.end(),
                       [](const RekordboxXmlHotCue& c) { return c.set; });
}

std::optional<int> RekordboxXmlReader::optionalInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString RekordboxXmlReader::locationPath(const QString& location)
{
    QString path;
    int start = 0;
    bool first = true;
    for (int i = 0; i <= location.size(); ++i) {
        const bool separator = i < location.size() &&
                               (location[i] == QLatin1Char('\'') ||
                                location[i] == QLatin1Char('?') || location[i] == QLatin1Char('#'));
        if (!separator && i < location.size())
            continue;
        const QString piece = location.mid(start, i - start);
        if (first)
            path += QUrl(piece, QUrl::TolerantMode).path(QUrl::FullyDecoded);
        else
            path += QUrl::fromPercentEncoding(piece.toUtf8());
        first = false;
        if (i < location.size())
            path += location[i];
        start = i + 1;
    }
    return path.normalized(QString::NormalizationForm_C);
}

int RekordboxXmlReader::rating(int value)
{
    return std::clamp(static_cast<int>(static_cast<long long>(value) * 20 / 51), 0, 100);
}

bool RekordboxXmlReader::takesColour(int num, int red, int green, int blue)
{
    static const int kDefaults[8][3][3] = {
        {{80, 160, 255}, {31, 163, 146}, {255, 55, 111}},
        {{16, 177, 118}, {50, 210, 230}, {69, 172, 219}},
        {{197, 66, 255}, {69, 172, 219}, {125, 193, 61}},
        {{69, 172, 219}, {80, 180, 255}, {170, 114, 255}},
        {{33, 180, 185}, {80, 140, 255}, {48, 210, 110}},
        {{170, 114, 255}, {48, 90, 255}, {224, 100, 27}},
        {{31, 163, 146}, {130, 114, 255}, {48, 90, 255}},
        {{48, 90, 255}, {170, 90, 255}, {195, 175, 4}},
    };
    if (num < 0 || num > 7)
        return true;
    if (red == 40 && green == 226 && blue == 20)
        return false;
    for (const auto& colour : kDefaults[num]) {
        if (colour[0] == red && colour[1] == green && colour[2] == blue)
            return false;
    }
    return true;
}

void RekordboxXmlReader::readMarks(const QDomElement& track, RekordboxXmlTrack& result,
                                   QStringList& warnings)
{
    const double rate = *result.sampleRate;
    const QDomNodeList marks = track.elementsByTagName(QStringLiteral("POSITION_MARK"));
    for (int i = 0; i < marks.size(); ++i) {
        const QDomElement mark = marks.item(i).toElement();
        const std::optional<int> num = toInt(mark, "Num");
        const std::optional<double> start = toDouble(mark, "Start");
        if (!num || !start || *start < 0) {
            warn(warnings, QStringLiteral("Unexpected cue/loop data ") + mark.nodeValue());
            continue;
        }
        const QString name = text(mark, "Name");
        if (*num >= 0) {
            if (*num > 7) {
                warn(warnings, QStringLiteral("Hot cue number %1 out of range; skipped").arg(*num));
                continue;
            }
            RekordboxXmlHotCue& cue = result.hotCues[static_cast<std::size_t>(*num)];
            cue.set = true;
            cue.position = *start * rate;
            cue.name = name.isEmpty() ? QStringLiteral("Cue %1").arg(*num + 1) : name;
            cue.colour.reset();
            const auto red = toInt(mark, "Red");
            const auto green = toInt(mark, "Green");
            const auto blue = toInt(mark, "Blue");
            if (red && green && blue && takesColour(*num, *red, *green, *blue))
                cue.colour = std::array<int, 3>{*red, *green, *blue};
            continue;
        }
        const std::optional<double> end = toDouble(mark, "End");
        if (!end || result.loops.size() >= 8)
            continue; // a memory cue, or a ninth loop
        RekordboxXmlLoop loop;
        loop.in = *start * rate;
        loop.out = *end * rate;
        loop.name = name.isEmpty() ? QStringLiteral("Loop %1").arg(result.loops.size() + 1) : name;
        result.loops.push_back(loop);
    }
}

int RekordboxXmlReader::countPlaylistSteps(const QDomElement& parent, int depth)
{
    // Each node's "Count" once for itself and once more for each enclosing folder.
    int steps = 0;
    for (QDomElement node = parent.firstChildElement(QStringLiteral("NODE")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("NODE"))) {
        steps += toInt(node, "Count").value_or(0) * (depth + 1);
        if (toInt(node, "Type") == 0 && depth < kMaxDepth)
            steps += countPlaylistSteps(node, depth + 1);
    }
    return steps;
}

std::vector<RekordboxXmlNode> RekordboxXmlReader::readNodes(const QDomElement& parent, int depth,
                                                            QStringList& warnings)
{
    std::vector<RekordboxXmlNode> nodes;
    if (depth > kMaxDepth) {
        warn(warnings,
             QStringLiteral("Playlist folders nested too deep; the deeper ones are left out"));
        return nodes;
    }
    for (QDomElement node = parent.firstChildElement(QStringLiteral("NODE")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("NODE"))) {
        const std::optional<int> type = toInt(node, "Type");
        if (type != 0 && type != 1) {
            warn(warnings, QStringLiteral("Invalid Node element, unkown type"));
            continue;
        }
        RekordboxXmlNode result;
        result.folder = *type == 0;
        result.name = text(node, "Name").remove(QLatin1Char(';'));
        if (text(node, "Name").isEmpty())
            result.name = QStringLiteral("<no name>");
        if (result.folder) {
            result.children = readNodes(node, depth + 1, warnings);
        } else {
            const QDomNodeList entries = node.elementsByTagName(QStringLiteral("TRACK"));
            for (int i = 0; i < entries.size(); ++i) {
                const QDomElement entry = entries.item(i).toElement();
                if (const auto key = toInt64(entry, "Key"))
                    result.trackIds.push_back(*key);
                else
                    warn(warnings, QStringLiteral("Invalid Track element, Key not valid ") +
                                       entry.nodeValue());
            }
        }
        nodes.push_back(std::move(result));
    }
    return nodes;
}

bool RekordboxXmlReader::read(const QString& xmlPath, const ForeignPath& paths,
                              const QRegExp& supportedFiles, RekordboxXmlLibrary& library,
                              QString& error)
{
    const auto fail = [&](const QString& reason) {
        error = xmlPath + QStringLiteral(": ") + reason;
        qCCritical(lcBrellixDatabase).noquote() << error;
        return false;
    };
    if (!QFileInfo::exists(xmlPath))
        return fail(QStringLiteral("Database file does not exist"));
    QString reason;
    if (!ForeignXml::check(xmlPath, reason)) {
        return fail(reason.startsWith(QLatin1String("cannot be opened"))
                        ? QStringLiteral("Cannot open database file")
                        : QStringLiteral("Cannot parse database file: ") + reason);
    }
    QFile file(xmlPath);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return fail(QStringLiteral("Cannot parse database file"));
    const QDomElement root = document.documentElement();
    const QDomElement collection = root.firstChildElement(QStringLiteral("COLLECTION"));
    if (collection.isNull())
        return fail(QStringLiteral("Cannot parse database file: no COLLECTION element"));

    RekordboxXmlLibrary result;
    const QDomNodeList tracks = collection.elementsByTagName(QStringLiteral("TRACK"));
    result.trackCount = toInt(collection, "Entries").value_or(tracks.size());
    const QDomElement top = root.firstChildElement(QStringLiteral("PLAYLISTS"))
                                .firstChildElement(QStringLiteral("NODE"));
    result.playlistSteps =
        countPlaylistSteps(root.firstChildElement(QStringLiteral("PLAYLISTS")), 0) + 1;

    QSet<QString> seen;
    for (int i = 0; i < tracks.size(); ++i) {
        const QDomElement element = tracks.item(i).toElement();
        RekordboxXmlTrack track;
        const QString location = locationPath(text(element, "Location"));
        const std::optional<long long> id = toInt64(element, "TrackID");
        if (!id) {
            warn(result.warnings,
                 QStringLiteral("Invalid Track element, TrackID not valid ") + element.nodeValue());
            continue;
        }
        if (!supportedFiles.exactMatch(location)) {
            warn(result.warnings, QStringLiteral("Usupported track type ") + location);
            continue;
        }
        if (seen.contains(location))
            continue;
        seen.insert(location);
        const ForeignPath::Result checked = paths.check(location);
        if (!checked.accepted()) {
            result.refusedPaths.append(ForeignPath::describe(location, checked.verdict));
            qCWarning(lcBrellixDatabase).noquote()
                << "Track skipped:" << result.refusedPaths.last();
            continue;
        }
        track.trackId = *id;
        track.path = checked.canonicalPath;
        track.key = checked.key;
        track.fileName = QFileInfo(checked.canonicalPath).fileName();
        track.title = text(element, "Name");
        track.artist = text(element, "Artist");
        track.album = text(element, "Album");
        track.genre = text(element, "Genre");
        track.comment = text(element, "Comments");
        track.label = text(element, "Label");
        track.composer = text(element, "Composer");
        track.remixer = text(element, "Remixer");
        track.tonality = text(element, "Tonality");
        const QDate added =
            QDate::fromString(text(element, "DateAdded"), QStringLiteral("yyyy-MM-dd"));
        if (added.isValid())
            track.dateAdded = QDateTime(added, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
        if (const auto value = toInt(element, "Rating"))
            track.rating = rating(*value);
        track.bitrate = toInt(element, "BitRate");
        if (const auto bpm = toDouble(element, "AverageBpm"))
            track.bpm = static_cast<int>(*bpm);
        track.lengthSeconds = toInt(element, "TotalTime");
        track.year = toInt(element, "Year");
        track.sampleRate = toInt(element, "SampleRate");
        if (const auto size = toInt64(element, "Size"))
            track.size = *size;
        if (track.sampleRate && *track.sampleRate > 0)
            readMarks(element, track, result.warnings);
        result.tracks.push_back(std::move(track));
    }
    result.playlists = readNodes(top, 0, result.warnings);
    library = std::move(result);
    return true;
}
