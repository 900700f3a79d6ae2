// ITunesUpdateJobXml: mirrors an iTunes library property list ("iTunes Library.xml") into the
// library's iTunes database: its tracks on the unit's drives, their ratings, and its visible
// music playlists and folders. A refused or damaged file changes nothing (a cut file removes no
// track). Runs on a job-queue worker.
#pragma once

#include "importers/jobs/ForeignLibraryUpdateJob.h"

struct ITunesLibrary;

class ITunesUpdateJobXml : public ForeignLibraryUpdateJob
{
public:
    // supportedFileTypes: suffixes with their dot (".mp3").
    ITunesUpdateJobXml(std::weak_ptr<librarian::Librarian> librarian, QString xmlPath,
                       QStringList supportedFileTypes);

    // A = tracks, B = playlists: (A + B + d) / (2A + B), "%1 album artworks remaining".
    void childProgress(float p, float& fraction, QString& text) const override;
    int metadataOptions() const override { return 15; }

    static ImportedLibrary toImported(const ITunesLibrary& itunes);

protected:
    bool readLibrary(const ForeignPath& paths, ImportedLibrary& library, QString& error) override;
    std::shared_ptr<librarian::Database> targetDatabase(librarian::Librarian& librarian) override;

private:
    QString m_xmlPath;
};
