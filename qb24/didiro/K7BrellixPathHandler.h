// K7BrellixPathHandler: opens and resolves the content paths of the instrument host that begin
// with a location placeholder ("$ImportedAudio/", "$SampleMetaData/", "$RenderedDrumLoops") by
// replacing the placeholder with the folder of that location under "/Client/Locations". The
// content item that owns a handler sets its location control and state map. Thread of the owner.
#pragma once

#include "statemap/base/refptr.h"

#include <QString>

#include <functional>
#include <memory>

class LocationControl;
class QFile;
class StateMap;

class K7BrellixPathHandler
{
public:
    using Factory = std::function<std::unique_ptr<K7BrellixPathHandler>()>;

    K7BrellixPathHandler();
    virtual ~K7BrellixPathHandler();

    void setLocationControl(LocationControl* control);
    void setStateMap(StateMap* map);

    // Answered with 0 by every path handler of the host.
    virtual int reserved() const { return 0; }
    // The file opened read-only ("$ImportedAudio/" and "$SampleMetaData/" resolved), or null.
    virtual std::unique_ptr<QFile> openForReading(const char* path);
    // The file opened write-only ("$SampleMetaData/" resolved), or null.
    virtual std::unique_ptr<QFile> openForWriting(const char* path);
    // A new zero-terminated UTF-8 copy (free with std::free) of the path with "$RenderedDrumLoops"
    // resolved, or null when the path does not begin with it.
    virtual char* resolvePath(const char* path);

    // The factory the didiro installs for the instrument host: a new handler per content item.
    static Factory factory();
    static void installFactory(Factory factory);
    static Factory installedFactory();

private:
    QString replaced(const QString& path, const QString& placeholder, const char* location) const;

    zul::refptr<LocationControl> m_locationControl;
    zul::refptr<StateMap> m_stateMap;
};
