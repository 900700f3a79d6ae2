// LibrarianController: the library's controller as the user interface, the decks and the jobs
// reach it. Only the part that the track data of a library track uses is here: metadata updates
// of a track row and of a file's tags, the re-import of tracks' tags, the device-changing state
// and the drive being ejected. The rest of the class (collections, lists, devices, analysis and
// the job controller) comes later: drive registration and library opening are added to THIS class
// (one class; the track data of a library track depends on it, so it stays in this library).
// Lives on the idle thread; its updates run on its own worker, one at a time in the order they
// were asked for.
#pragma once

#include "statemap/base/refcounted.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>

namespace librarian {
class Librarian;
}

class LibrarianController : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // Role numbers of the collection model, used by the updates of a track row.
    enum Role {
        SongRole = 257,
        ArtistRole = 258,
        AlbumRole = 259,
        KeyRole = 261,
        RatingRole = 262,
        CommentRole = 263,
        GenreRole = 267,
    };
    // Tag field numbers, used by the updates of a file's tags.
    enum TagField {
        ArtistField = 1,
        TitleField = 2,
        AlbumField = 3,
        KeyField = 6,
        RatingField = 7,
        GenreField = 8,
        CommentField = 10,
    };

    explicit LibrarianController(std::shared_ptr<librarian::Librarian> librarian,
                                 QObject* parent = nullptr);
    ~LibrarianController() override;

    const std::shared_ptr<librarian::Librarian>& librarian() const { return m_librarian; }

    // Writes one value into the library row of the track (by role number): the track is read by
    // its universal id (an external-track entry is resolved), the value set and the row updated,
    // which announces the change. A failure is logged.
    void updateMetaData(int64_t universalId, int role, const QVariant& value);
    // Writes one value into the tags of the file (by tag field number), but only while writing
    // tags into files is switched on: a track's own audio file is changed only when the user
    // asked for it. Rating and unknown fields write nothing. A failure is logged.
    void updateMetaData(const QString& path, int field, const QVariant& value);

    // Whether edits of title, artist, genre, key and rating also go into the files' tags (off at
    // start).
    bool writesTagsToFiles() const { return m_writeTagsToFiles; }
    void setWriteTagsToFiles(bool write) { m_writeTagsToFiles = write; }

    // True while the drives and their lists are being refreshed.
    bool isDeviceChanging() const { return m_deviceChanging; }
    void setDeviceChanging(bool changing);
    // The root of the drive that is being ejected; empty when none is.
    QString ejectingDrivePath() const { return m_ejectingDrivePath; }
    void setEjectingDrivePath(const QString& path) { m_ejectingDrivePath = path; }

    // Waits until the queued updates have run; false when msecs passed first (-1: no limit).
    bool waitForUpdates(int msecs = -1);

public slots:
    // Reads title, artist, album, genre and tempo from the tags of each track's file into its
    // library row (silent: no user feedback is wanted).
    void reimportTracksMetadata(QVector<int64_t> universalIdsOfTracks, bool silent);

signals:
    void isDeviceChangingChanged();

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
    QThreadPool m_updates;
    bool m_writeTagsToFiles = false;
    bool m_deviceChanging = false;
    QString m_ejectingDrivePath;
};
