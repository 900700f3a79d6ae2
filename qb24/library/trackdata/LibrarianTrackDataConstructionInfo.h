// LibrarianTrackDataConstructionInfo: everything a LibrarianTrackData is built from, as the
// factory collects it (also carried by the factory's deferred-creation signal, hence a
// registered Qt metatype). A plain copyable value for any thread.
#pragma once

#include "library/LibrarianController.h"
#include "statemap/base/weakptr.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

class zulFileFactory;

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

struct LibrarianTrackDataConstructionInfo
{
    // The file's library row; null for a file the library does not hold.
    std::shared_ptr<librarian::Track> track;
    std::shared_ptr<librarian::Librarian> librarian;
    QString path;
    // The analysis manager that runs the track's analyses; may be null.
    QObject* analysisManager = nullptr;
    std::shared_ptr<zulFileFactory> fileFactory;
    double tempoMinimum = 0.0;
    double tempoMaximum = 0.0;
    zul::weakptr<LibrarianController> controller;
    // 1 on a player or console, 2 on a "ZULDJ" unit, else 0: how a play is recorded.
    int platformKind = 0;
};

Q_DECLARE_METATYPE(LibrarianTrackDataConstructionInfo)
