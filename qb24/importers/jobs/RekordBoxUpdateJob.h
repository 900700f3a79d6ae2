// RekordBoxUpdateJob: mirrors a Rekordbox XML library export into the library's Rekordbox
// database: tracks with their hot cues and loops, and the playlist tree. A refused or damaged
// file changes nothing. Runs on a job-queue worker.
#pragma once

#include "importers/jobs/ForeignLibraryUpdateJob.h"

struct RekordboxXmlLibrary;

class RekordBoxUpdateJob : public ForeignLibraryUpdateJob
{
public:
    RekordBoxUpdateJob(std::weak_ptr<librarian::Librarian> librarian, QString xmlPath,
                       QStringList supportedFileTypes);

    // A = tracks, B = playlist steps, T = B + 2A: (A + B + n p) / T, "%1 album artworks
    // remaining".
    void childProgress(float p, float& fraction, QString& text) const override;
    int metadataOptions() const override { return 15; }

    static ImportedLibrary toImported(const RekordboxXmlLibrary& xml);

protected:
    bool readLibrary(const ForeignPath& paths, ImportedLibrary& library, QString& error) override;
    std::shared_ptr<librarian::Database> targetDatabase(librarian::Librarian& librarian) override;

private:
    QString m_xmlPath;
};
