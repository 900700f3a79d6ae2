// TraktorUpdateJob: mirrors a Traktor collection file (NML) into the library's Traktor database:
// entries become tracks with their cue points and loops (in samples at the file's rate), and the
// playlist tree becomes playlists. A refused file (version, origin, damage) changes nothing and
// sets the version-error flag when the version was the reason. Runs on a job-queue worker.
#pragma once

#include "importers/jobs/ForeignLibraryUpdateJob.h"

class TraktorCollection;

class TraktorUpdateJob : public ForeignLibraryUpdateJob
{
public:
    // company: what the file's HEAD COMPANY must equal (a setting).
    TraktorUpdateJob(std::weak_ptr<librarian::Librarian> librarian, QString nmlPath,
                     QStringList supportedFileTypes, QString company);

    bool versionError() const { return m_versionError; }
    const QString& nmlPath() const { return m_nmlPath; }

    // A = entries, B = playlists + 1: (2A + B + d) / (3A + B), "%1 album artworks remaining".
    void childProgress(float p, float& fraction, QString& text) const override;
    int metadataOptions() const override { return 15; }

    // The collection as the values the library stores (cues and loops in samples; an entry
    // whose file gives no sample rate keeps none).
    static ImportedLibrary toImported(const TraktorCollection& collection);

protected:
    bool readLibrary(const ForeignPath& paths, ImportedLibrary& library, QString& error) override;
    std::shared_ptr<librarian::Database> targetDatabase(librarian::Librarian& librarian) override;

private:
    QString m_nmlPath;
    QString m_company;
    bool m_versionError = false;
};
