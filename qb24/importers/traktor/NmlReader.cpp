#include "importers/traktor/NmlReader.h"

#include "importers/ForeignXml.h"
#include "tables/LoggingCategories.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Folders nested deeper than this are left out (a file cannot make the reader recurse without
// bound).
constexpr int kMaxFolderDepth = 64;

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

std::optional<long long> dateOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return std::nullopt;
    const QDate date(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// The value of the last attribute of that name (absent: null text).
QString attribute(const QDomElement& element, const char* name)
{
    return element.attribute(QLatin1String(name), QString());
}

bool has(const QDomElement& element, const char* name)
{
    return element.hasAttribute(QLatin1String(name));
}

void setText(const QDomElement& element, const char* name, QString& field)
{
    if (has(element, name))
        field = attribute(element, name);
}

template <typename T, typename Convert>
void setValue(const QDomElement& element, const char* name, std::optional<T>& field,
              Convert convert)
{
    if (has(element, name))
        field = convert(attribute(element, name));
}

} // namespace

const std::vector<int>& NmlReader::traktorKeyOrder()
{
    static const std::vector<int> order = {0, 21, 7, 16, 2, 23, 9, 18, 4,  13, 11, 20,
                                           6, 15, 1, 22, 8, 17, 3, 12, 10, 19, 5,  14};
    return order;
}

QString NmlReader::resolveOnDrives(const QString& collectionPath, const QString& volume,
                                   const ForeignPath& paths)
{
    if (QDir::isAbsolutePath(collectionPath))
        return collectionPath;
    if (volume.isEmpty() || !collectionPath.startsWith(volume))
        return QString();
    for (const QString& root : paths.roots()) {
        if (QFileInfo(root).fileName() == volume)
            return root + QLatin1Char('/') +
                   collectionPath.mid(volume.size())
                       .section(QLatin1Char('/'), 0, -1, QString::SectionSkipEmpty);
    }
    return QString();
}

TraktorEntry NmlReader::readEntry(const QDomElement& entry)
{
    TraktorEntry result;
    setText(entry, "TITLE", result.title);
    setText(entry, "ARTIST", result.artist);
    setText(entry, "AUDIO_ID", result.audioId);
    setValue(entry, "MODIFIED_DATE", result.modifiedDate, dateOf);
    setValue(entry, "MODIFIED_TIME", result.modifiedTime,
             [](const QString& t) { return t.toInt(); });

    const QDomElement location = entry.firstChildElement(QStringLiteral("LOCATION"));
    result.drive = attribute(location, "VOLUME");
    QString dir = attribute(location, "DIR");
    dir.remove(QLatin1Char(':'));
    result.fileName = nfc(attribute(location, "FILE"));
    result.collectionPath = nfc(result.drive + dir + attribute(location, "FILE"));

    const QDomElement album = entry.firstChildElement(QStringLiteral("ALBUM"));
    setValue(album, "TRACK", result.playOrder, [](const QString& t) { return t.toInt(); });
    setText(album, "TITLE", result.album);

    const QDomElement info = entry.firstChildElement(QStringLiteral("INFO"));
    setValue(info, "BITRATE", result.bitrate, [](const QString& t) { return t.toInt() / 1000; });
    setText(info, "GENRE", result.genre);
    setText(info, "COMMENT", result.comment);
    setText(info, "LABEL", result.label);
    setText(info, "REMIXER", result.remixer);
    setValue(info, "PLAYTIME", result.lengthSeconds, [](const QString& t) { return t.toInt(); });
    setValue(info, "RANKING", result.rating, [](const QString& t) { return t.toInt() / 51 * 20; });
    setValue(info, "IMPORT_DATE", result.importDate, dateOf);
    setValue(info, "LAST_PLAYED", result.lastPlayed, dateOf);
    const QDomElement tempo = entry.firstChildElement(QStringLiteral("TEMPO"));
    if (has(tempo, "BPM")) {
        bool ok = false;
        const double bpm = attribute(tempo, "BPM").toDouble(&ok);
        if (ok)
            result.bpm = bpm;
    }
    const QDomElement key = entry.firstChildElement(QStringLiteral("MUSICAL_KEY"));
    if (has(key, "VALUE")) {
        const auto& order = traktorKeyOrder();
        const auto found = std::find(order.begin(), order.end(), attribute(key, "VALUE").toInt());
        if (found != order.end())
            result.key = static_cast<int>(found - order.begin());
    }
    readCuePoints(entry, result);
    return result;
}

void NmlReader::readCuePoints(const QDomElement& entry, TraktorEntry& result)
{
    for (QDomElement cue = entry.firstChildElement(QStringLiteral("CUE_V2")); !cue.isNull();
         cue = cue.nextSiblingElement(QStringLiteral("CUE_V2"))) {
        const int slot = has(cue, "HOTCUE") ? attribute(cue, "HOTCUE").toInt() : -1;
        if (slot < 0 || slot > 7)
            continue;
        const int type = has(cue, "TYPE") ? attribute(cue, "TYPE").toInt() : -1;
        const QString name = attribute(cue, "NAME");
        TraktorMarker marker;
        marker.set = true;
        marker.startMs = attribute(cue, "START").toDouble();
        marker.lengthMs = attribute(cue, "LEN").toDouble();
        if (type <= 4) {
            const bool placeholder =
                name == QLatin1String("n.n.") || name == QLatin1String("AutoGrid");
            marker.name = placeholder ? QStringLiteral("Cue %1").arg(slot + 1) : name;
            result.cues[static_cast<std::size_t>(slot)] = marker;
        } else if (type == 5) {
            marker.name =
                name == QLatin1String("n.n.") ? QStringLiteral("Loop %1").arg(slot + 1) : name;
            result.loops[static_cast<std::size_t>(slot)] = marker;
        }
    }
}

std::vector<TraktorPlaylistNode> NmlReader::readPlaylistNodes(const QDomElement& subnodes,
                                                              int depth)
{
    std::vector<TraktorPlaylistNode> nodes;
    if (depth > kMaxFolderDepth) {
        qCWarning(lcBrellixTraktor)
            << "Playlist folders nested too deep; the deeper ones are left out";
        return nodes;
    }
    for (QDomElement node = subnodes.firstChildElement(QStringLiteral("NODE")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("NODE"))) {
        TraktorPlaylistNode result;
        result.name = attribute(node, "NAME");
        result.folder = attribute(node, "TYPE") == QLatin1String("FOLDER");
        if (result.folder) {
            result.children =
                readPlaylistNodes(node.firstChildElement(QStringLiteral("SUBNODES")), depth + 1);
        } else {
            const QDomElement playlist = node.firstChildElement(QStringLiteral("PLAYLIST"));
            for (QDomElement member = playlist.firstChildElement(QStringLiteral("ENTRY"));
                 !member.isNull(); member = member.nextSiblingElement(QStringLiteral("ENTRY"))) {
                const QDomElement key = member.firstChildElement(QStringLiteral("PRIMARYKEY"));
                if (has(key, "KEY"))
                    result.members.append(nfc(
                        attribute(key, "KEY").replace(QStringLiteral("/:"), QStringLiteral("/"))));
            }
        }
        nodes.push_back(std::move(result));
    }
    return nodes;
}

NmlReader::Failure NmlReader::read(const QString& nmlPath, const QString& company,
                                   const ForeignPath& paths, TraktorCollection& collection,
                                   QString& error)
{
    const auto fail = [&](Failure failure, const QString& reason) {
        error = nmlPath + QStringLiteral(": ") + reason;
        qCWarning(lcBrellixTraktor).noquote() << error;
        return failure;
    };
    if (!QFileInfo::exists(nmlPath))
        return fail(Failure::Missing, QStringLiteral("File does not exist. Exiting."));
    QString reason;
    if (!ForeignXml::check(nmlPath, reason)) {
        const bool unreadable = reason.startsWith(QLatin1String("cannot be opened"));
        return fail(unreadable ? Failure::CannotOpen : Failure::Malformed,
                    unreadable ? QStringLiteral("Cannot open file. Exiting.")
                               : QStringLiteral("Error reading file contents : ") + reason);
    }
    QFile file(nmlPath);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return fail(Failure::Malformed, QStringLiteral("Error passing file to QDomDocument"));

    const QDomElement nml = document.documentElement();
    if (nml.tagName() != QLatin1String("NML"))
        return fail(Failure::Malformed, QStringLiteral("the root element is not NML"));
    const int version = attribute(nml, "VERSION").toInt();
    if (version <= 18)
        return fail(Failure::Version,
                    QStringLiteral("NML version %1 is not supported").arg(version));
    const QDomElement head = nml.firstChildElement(QStringLiteral("HEAD"));
    const QString headCompany = attribute(head, "COMPANY");
    const QString program = attribute(head, "PROGRAM");
    if (headCompany != company || program != QLatin1String("Traktor")) {
        return fail(Failure::NotTraktor,
                    QStringLiteral("Not an official Native Instruments Traktor NML file. Provided "
                                   "details, Company : %1 Program : %2")
                        .arg(headCompany, program));
    }

    TraktorCollection result;
    result.version = version;
    const QDomElement entries =
        document.elementsByTagName(QStringLiteral("COLLECTION")).item(0).toElement();
    const QDomNamedNodeMap collectionAttributes = entries.attributes();
    if (collectionAttributes.count() > 0 &&
        collectionAttributes.item(0).nodeName() == QLatin1String("ENTRIES"))
        result.entryCount = collectionAttributes.item(0).nodeValue().toInt();
    const QDomElement top = document.elementsByTagName(QStringLiteral("PLAYLISTS"))
                                .item(0)
                                .toElement()
                                .firstChildElement(QStringLiteral("NODE"));
    const QDomElement topSubnodes = top.firstChildElement(QStringLiteral("SUBNODES"));
    if (!top.isNull() && has(topSubnodes, "COUNT"))
        result.playlistCount = attribute(topSubnodes, "COUNT").toInt() + 1;

    QSet<QString> seen;
    for (QDomElement entry = entries.firstChildElement(QStringLiteral("ENTRY")); !entry.isNull();
         entry = entry.nextSiblingElement(QStringLiteral("ENTRY"))) {
        TraktorEntry read = readEntry(entry);
        if (seen.contains(read.collectionPath))
            continue; // the first entry of a path wins
        seen.insert(read.collectionPath);
        const QString candidate = resolveOnDrives(read.collectionPath, read.drive, paths);
        const ForeignPath::Result checked = paths.check(candidate);
        if (!checked.accepted()) {
            const ForeignPath::Verdict verdict =
                candidate.isEmpty() ? ForeignPath::Verdict::Relative : checked.verdict;
            result.refusedPaths.append(ForeignPath::describe(read.collectionPath, verdict));
            qCWarning(lcBrellixTraktor).noquote() << "Entry skipped:" << result.refusedPaths.last();
            continue;
        }
        read.path = checked.canonicalPath;
        result.entries.push_back(std::move(read));
    }
    for (QDomElement node = top; !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("NODE"))) {
        auto nodes = readPlaylistNodes(node.firstChildElement(QStringLiteral("SUBNODES")), 0);
        for (auto& n : nodes)
            result.playlists.push_back(std::move(n));
    }
    collection = std::move(result);
    return Failure::None;
}
