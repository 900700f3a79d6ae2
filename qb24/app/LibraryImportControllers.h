// LibraryImportControllers: the program's importers of other DJ programs' libraries. It makes the
// integration controllers the device configuration asks for ("iTunes", "Serato", "traktor",
// "rekordbox") and the drive import controller "RekordBoxImportJobController" as child nodes of
// the library controller, wires them to the library controller's drive sharing and naming, tells
// them when start-up is complete, and takes them out of the tree when it goes.
// Made, used and destroyed on the idle thread, before the library controller goes.
#pragma once

#include "statemap/base/refptr.h"

class ITunesControllerXml;
class JobController;
class LibrarianController;
class RekordBoxController;
class RekordBoxImportJobController;
class SeratoController;
class StateMap;
class TraktorController;

class LibraryImportControllers
{
public:
    LibraryImportControllers(LibrarianController& librarianController, StateMap* map);
    ~LibraryImportControllers();
    LibraryImportControllers(const LibraryImportControllers&) = delete;
    LibraryImportControllers& operator=(const LibraryImportControllers&) = delete;

    // Null unless "/Configuration/IntegrateITunes" (Serato, Traktor, RekordBox) is set.
    ITunesControllerXml* iTunesController() const { return m_iTunes.get(); }
    SeratoController* seratoController() const { return m_serato.get(); }
    TraktorController* traktorController() const { return m_traktor.get(); }
    RekordBoxController* rekordBoxController() const { return m_rekordBox.get(); }
    // Always made.
    RekordBoxImportJobController* rekordBoxImportJobController() const
    {
        return m_rekordBoxImportJob.get();
    }

    // The user interface has loaded: updates asked for during start-up may run now.
    void setStartupComplete();

private:
    zul::refptr<ITunesControllerXml> m_iTunes;
    zul::refptr<SeratoController> m_serato;
    zul::refptr<TraktorController> m_traktor;
    zul::refptr<RekordBoxController> m_rekordBox;
    zul::refptr<RekordBoxImportJobController> m_rekordBoxImportJob;
};
