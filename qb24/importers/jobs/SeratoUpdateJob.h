// SeratoUpdateJob: mirrors the Serato libraries of the unit's drives ("_Serato_" at each drive
// root) into each drive's Serato database: track records become tracks, the crate tree becomes
// crate lists. A drive whose "database V2" exists but gives no valid track is left as it is.
// Runs on a job-queue worker.
#pragma once

#include "importers/jobs/ForeignLibraryUpdateJob.h"

#include <map>

class SeratoUpdateJob : public ForeignLibraryUpdateJob
{
public:
    SeratoUpdateJob(std::weak_ptr<librarian::Librarian> librarian, QStringList supportedFileTypes);

    // T = Serato tracks of the run: (2 + 2p / 3) / 3, "%1 tags remaining" with T - T p.
    void childProgress(float p, float& fraction, QString& text) const override;
    int metadataOptions() const override { return 7; }

    // The "database V2" files that gave no valid track in the last run.
    const QStringList& failedSources() const { return m_failedSources; }

protected:
    bool readLibrary(const ForeignPath& paths, ImportedLibrary& library, QString& error) override;
    std::shared_ptr<librarian::Database> targetDatabase(librarian::Librarian& librarian) override;
    LibraryMirror::Report writeLibrary(const ImportedLibrary& library) override;

private:
    // Per drive root: what goes into that drive's Serato database.
    std::map<QString, ImportedLibrary> m_drives;
    QStringList m_failedSources;
};
