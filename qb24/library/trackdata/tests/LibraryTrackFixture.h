// Shared helpers of the library track data tests: a drive folder in a temporary directory whose
// "Korvel Library" the library code creates, audio files written by the tests (WAV, FLAC through
// ffmpeg), tracks added through the library code, a fresh librarian over the same folders (as a
// second run of the program would open them), and a watcher of performance-data saves.
#pragma once

#include "library/trackdata/LibrarianTrackData.h"
#include "library/trackdata/LibrarianTrackDataFactory.h"
#include "library/LibrarianController.h"
#include "librarian/Librarian.h"
#include "librarian/LoggingObject.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"
#include "statemap/tree/StateMap.h"
#include "testsupport/TempDir.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class zulFileFactory;

namespace librarytest {

// Emits saved(universalId, remote) on the application's thread for every
// TrackNotification::PerformanceDataChanged of the notifier, whichever thread posted it.
class SaveWatcher : public QObject, public zul::Notifier::Observer
{
    Q_OBJECT

public:
    explicit SaveWatcher(const std::shared_ptr<librarian::Librarian>& librarian);
    ~SaveWatcher() override;
    void onChanged(const librarian::TrackNotification::PerformanceDataChanged& changed);

signals:
    void saved(qint64 universalId, bool remote);
};

// Waits for every queued save and library update, then delivers their completions.
void settle();

class LibraryTrackFixture
{
public:
    LibraryTrackFixture();
    ~LibraryTrackFixture();

    // A librarian over the fixture's folders with the real schema; the drives below mediaRoot.
    std::shared_ptr<librarian::Librarian> makeLibrarian();
    // The drive folder (created) and its main database in the given librarian (created with
    // its "Korvel Library" on first use).
    QString drive(const QString& name) const;
    std::shared_ptr<librarian::Database> mainDatabase(librarian::Librarian& library,
                                                      const QString& driveName) const;
    // A stereo 44.1 kHz WAV of a 440 Hz sine at path (relative to the drive); its absolute path.
    QString writeWav(const QString& driveName, const QString& relative, double seconds = 2.0) const;
    // The same encoded to FLAC by ffmpeg, then given the lighting id (when not empty) in its
    // Vorbis comment through TagLib.
    QString writeFlac(const QString& driveName, const QString& relative,
                      const QString& lumarayId) const;
    // Adds the file (a path below the drive) to the drive's main database through the library
    // code, titled "Title" by "Artist"; customize sets further values first. The track with its
    // universal id.
    std::shared_ptr<librarian::Track>
    addTrack(librarian::Librarian& library, const QString& driveName, const QString& path,
             const std::function<void(librarian::Track&)>& customize = {}) const;
    // Click tracks "clicks<i>.wav" on the drive (100 BPM, 5 BPM faster each, 44.1 kHz) added to
    // its library, not analysed; their universal ids.
    QVector<int64_t> addClickTracks(librarian::Librarian& library, int count,
                                    const QString& driveName, double seconds) const;
    // Whether the library holds the track's performance data marked analysed.
    static bool isAnalysed(librarian::Librarian& library, int64_t universalId);
    // A factory over the librarian (no analysis manager).
    zul::refptr<LibrarianTrackDataFactory>
    makeFactory(const std::shared_ptr<librarian::Librarian>& library) const;
    // The library controller "/Client/Librarian" over the librarian on the fixture's state map,
    // without hot plugger or job controller.
    zul::refptr<LibrarianController>
    makeController(const std::shared_ptr<librarian::Librarian>& library);

    qbtest::TempDir dir;
    std::string mediaRoot;
    std::shared_ptr<zulFileFactory> fileFactory;
    std::shared_ptr<librarian::Librarian> librarian;
    zul::refptr<StateMap> stateMap;
};

// The LibrarianTrackData behind a track data.
LibrarianTrackData* libraryTrackData(const zul::refptr<ITrackData>& trackData);

} // namespace librarytest
