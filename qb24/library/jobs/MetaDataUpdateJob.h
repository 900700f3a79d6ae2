// MetaDataUpdateJob: writes one edited metadata field either into a track row of the library
// (by universal id, with a collection-model role code) or into the tags of an audio file (by
// path, with a tag field code) - the one place where tags are written back into audio files.
// The file is edited in a copy beside it, which replaces the original by rename while the file
// layer's exclusive lock is held, so a failure or a kill leaves the original whole. Created on
// the idle thread, run once on a job-controller worker.
#pragma once

#include "library/jobs/Job.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <variant>

class zulFileFactory;

namespace librarian {
class Librarian;
}

class MetaDataUpdateJob : public Job
{
public:
    // The edited track: a file path (alternative 0) or a universal track id (alternative 1).
    using Track = std::variant<QString, qint64>;

    // Collection-model role codes written in library mode.
    enum Role : int {
        SongRole = 257,
        ArtistRole = 258,
        AlbumRole = 259,
        KeyRole = 261,
        RatingRole = 262,
        CommentRole = 263,
        TrackNumberRole = 266,
        GenreRole = 267,
        YearRole = 268,
        LabelRole = 269,
        ComposerRole = 270,
        RemixerRole = 271,
        FileBytesRole = 292,
    };
    // Tag field codes written in file mode; other codes write nothing.
    enum TagField : int {
        ArtistField = 1,
        TitleField = 2,
        AlbumField = 3,
        TrackNumberField = 4,
        BpmField = 5,
        KeyField = 6,
        RatingField = 7,
        GenreField = 8,
        CommentField = 10,
        YearField = 13,
        LabelField = 14,
        ComposerField = 15,
        RemixerField = 16,
    };

    MetaDataUpdateJob(std::shared_ptr<zulFileFactory> fileFactory,
                      std::shared_ptr<librarian::Librarian> librarian, Track track,
                      int metaDataField, QVariant value);
    ~MetaDataUpdateJob() override;

    // The code of the last library-mode failure (1 for a failed look-up or conversion, else the
    // row update's code); 0 when none.
    int libraryErrorCode() const { return m_libraryError; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    bool updateLibrary(qint64 universalId);
    bool updateFile(const QString& path);
    // The tag edit on the copy at `copyPath`; false when it failed (nothing to keep).
    bool editTags(const QString& copyPath) const;

    std::shared_ptr<zulFileFactory> m_fileFactory;
    std::shared_ptr<librarian::Librarian> m_librarian;
    Track m_track;
    int m_field;
    QVariant m_value;
    int m_libraryError = 0;
};
