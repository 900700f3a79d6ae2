// RekordBoxImportJob: imports the Rekordbox export on a drive ("PIONEER/rekordbox/export.pdb"
// with its analysis files) into that drive's own library: every track of the export becomes or
// updates a library track with its names, tempo, rating, cover picture, hot cues and memory
// loops; the export's folders and playlists are found by path (or created) and refilled; tracks
// an earlier import of the drive added that the export no longer holds are removed. All in one
// transaction: a failure or an abort leaves the library as it was. Runs on a job-queue worker.
#pragma once

#include "importers/jobs/ForeignLibraryUpdateJob.h"

class PDBReader;
struct AnalysisCue;
struct PDBTrack;

class RekordBoxImportJob : public ForeignLibraryUpdateJob
{
public:
    RekordBoxImportJob(std::weak_ptr<librarian::Librarian> librarian, QString rootPath);

    const QString& rootPath() const { return m_rootPath; }

    void childProgress(float p, float& fraction, QString& text) const override;
    int metadataOptions() const override { return 0; }
    bool runsMetadataPass() const override { return false; }

    // A track's analysis entries as cue slots and loops at the sample rate: hot cues 1..8 by
    // number, memory loops in time order into the eight loop slots; a colour with a code of
    // its own is taken, otherwise the slot keeps the pad palette's.
    static void addMarkers(const std::vector<AnalysisCue>& cues, double sampleRate,
                           ImportedTrack& track);

protected:
    bool readLibrary(const ForeignPath& paths, ImportedLibrary& library, QString& error) override;
    std::shared_ptr<librarian::Database> targetDatabase(librarian::Librarian& librarian) override;

private:
    QString m_rootPath;
};
