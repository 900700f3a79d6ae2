// ITrackDataFactory: where every part of the player gets the track data of an audio file (the
// deck's load worker, the loop renderer, library jobs): one shared ITrackData per file, by path.
// The library's implementation is LibrarianTrackDataFactory; this interface lets the decks use a
// factory without depending on the library. Its operations may be called on any thread.
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "network/files/zulFileFactory.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QString>

#include <memory>

class ITrackDataFactory : public zul::refcounted
{
public:
    // fileFactory opens the files of every track data the factory makes; without one the factory
    // makes its own (local files, caching off).
    explicit ITrackDataFactory(std::shared_ptr<zulFileFactory> fileFactory = {})
        : m_fileFactory(fileFactory ? std::move(fileFactory) : std::make_shared<zulFileFactory>())
    {}
    ~ITrackDataFactory() override = default;

    // The track data of the file at path; null when none can be made.
    virtual zul::refptr<ITrackData> createTrackData(const QString& path) = 0;
    // Writes the unsaved performance data of every track data handed out and still alive, on the
    // calling thread; false when one of them could not be written.
    virtual bool writeAllPerformanceData() = 0;

    const std::shared_ptr<zulFileFactory>& fileFactory() const { return m_fileFactory; }

private:
    const std::shared_ptr<zulFileFactory> m_fileFactory;
};
