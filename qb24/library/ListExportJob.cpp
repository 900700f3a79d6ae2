#include "library/ListExportJob.h"

#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/ValueNullable.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

enum class ExportFormat { Csv, M3u, Json };

ExportFormat exportFormatOf(const QString& path)
{
    if (path.endsWith(QLatin1String(".csv")))
        return ExportFormat::Csv;
    if (path.endsWith(QLatin1String(".m3u")) || path.endsWith(QLatin1String(".m3u8")))
        return ExportFormat::M3u;
    if (path.endsWith(QLatin1String(".json")))
        return ExportFormat::Json;
    return ExportFormat::Csv;
}

// A line break inside a field would start a new row (CSV) or a new entry (M3U).
QByteArray withoutLineBreaks(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return QByteArray::fromStdString(text);
}

QByteArray csvQuoted(const std::string& text)
{
    QByteArray field = withoutLineBreaks(text);
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

QByteArray decimal(const librarian::ValueNullable<int>& value)
{
    return QByteArray::number(value.isNull() ? 0 : value.getValue());
}

QByteArray csvRow(unsigned position, const librarian::Track& track)
{
    QByteArrayList fields;
    fields << QByteArray::number(position) << csvQuoted(track.title.getValue())
           << csvQuoted(track.artist.getValue()) << csvQuoted(track.album.getValue())
           << decimal(track.length) << decimal(track.bpm)
           << csvQuoted(track.genre.getValue()) << csvQuoted(track.label.getValue())
           << csvQuoted(track.composer.getValue()) << csvQuoted(track.remixer.getValue())
           << decimal(track.year) << csvQuoted(track.absolutePath());
    return fields.join(',') + '\n';
}

QByteArray m3uEntry(const librarian::Track& track)
{
    return "#EXTINF:" + decimal(track.length) + ',' +
           withoutLineBreaks(track.title.getValue()) + " - " +
           withoutLineBreaks(track.artist.getValue()) + '\n' +
           QByteArray::fromStdString(track.absolutePath()) + '\n';
}

QJsonObject jsonEntry(const librarian::Track& track)
{
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    const auto integer = [](const librarian::ValueNullable<int>& value) {
        return value.isNull() ? 0 : value.getValue();
    };
    return QJsonObject{
        {QStringLiteral("title"), text(track.title.getValue())},
        {QStringLiteral("artist"), text(track.artist.getValue())},
        {QStringLiteral("album"), text(track.album.getValue())},
        {QStringLiteral("genre"), text(track.genre.getValue())},
        {QStringLiteral("label"), text(track.label.getValue())},
        {QStringLiteral("composer"), text(track.composer.getValue())},
        {QStringLiteral("remixer"), text(track.remixer.getValue())},
        {QStringLiteral("filename"), text(track.absolutePath())},
        {QStringLiteral("length"), integer(track.length)},
        {QStringLiteral("bpm"), integer(track.bpm)},
        {QStringLiteral("year"), integer(track.year)},
    };
}

} // namespace

ListExportJob::ListExportJob(QString outputPath,
                             std::shared_ptr<librarian::TrackCollection> collection)
    : m_outputPath(std::move(outputPath)), m_collection(std::move(collection))
{}

ListExportJob::~ListExportJob() = default;

void ListExportJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    reportProgress(self, 0.0f);
    reportProgressMessage(self, QStringLiteral("Exporting ..."));
    // Written beside the target and renamed over it at the end: the old file stays whole until
    // the new one is complete.
    QSaveFile file(m_outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        setStatus(Status_Failed);
        return;
    }
    const ExportFormat format = exportFormatOf(m_outputPath);
    if (format == ExportFormat::Csv)
        file.write("#,Title,Artist,Album,Length,BPM,Genre,Label,Composer,Remixer,Year,File name\n");
    else if (format == ExportFormat::M3u)
        file.write("#EXTM3U\n");
    QJsonArray entries;
    const unsigned count = m_collection ? m_collection->size() : 0;
    for (unsigned i = 0; i < count; ++i) {
        if (i % 256 == 0) {
            reportProgressMessage(self, QStringLiteral("%1 remaining").arg(count - i));
            reportProgress(self, float(i) / float(count));
        }
        if (abortFlag()) {
            file.cancelWriting();
            setStatus(Status_Aborted);
            return;
        }
        const std::shared_ptr<librarian::Track> track = m_collection->getTrackAt(i);
        if (!track)
            continue;
        if (format == ExportFormat::Csv)
            file.write(csvRow(i + 1, *track));
        else if (format == ExportFormat::M3u)
            file.write(m3uEntry(*track));
        else
            entries.append(jsonEntry(*track));
    }
    if (format == ExportFormat::Json)
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        setError(QStringLiteral("Export"),
                 QStringLiteral("Could not write %1: %2").arg(m_outputPath, file.errorString()));
        setStatus(Status_Failed);
        return;
    }
    reportProgress(self, 1.0f);
    setStatus(Status_Success);
}
