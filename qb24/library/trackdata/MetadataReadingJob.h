// MetadataReadingJob: reads the tag data of a track's file that the library does not keep (the
// per-track lighting id) in the background whenever a LibrarianTrackData is made, and hands the
// result to the track data on the application's thread. Fire and forget: the track data does
// not wait for it, and a result for a track data that is gone is dropped.
#pragma once

#include <QString>

#include <memory>

class LibrarianTrackData;
class zulFileFactory;

class MetadataReadingJob
{
public:
    // Starts the read on Qt's global thread pool; the result reaches trackData on the
    // application's thread, where a new id is stored and trackChanged() emitted.
    static void start(LibrarianTrackData& trackData, std::shared_ptr<zulFileFactory> fileFactory);
    // The background function: the lighting id in the file's tags; empty when the file has none
    // or its tags cannot be read.
    static QString readLumarayId(const QString& path,
                                 const std::shared_ptr<zulFileFactory>& fileFactory);
};
