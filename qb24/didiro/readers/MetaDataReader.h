// Reads the tags, audio properties and format-specific metadata (BPM, key, label, composer,
// remixer, Lumaray id, markers of other DJ software, album art) of one audio file with TagLib,
// through the program's file layer. Keeps no state between reads; any thread, one read at a time
// per object.
#pragma once

#include "didiro/readers/TrackFileMetaData.h"
#include "network/files/zulFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace TagLib {
class ByteVector;
}
class zulFileFactory;

class MetaDataReader
{
public:
    // Picture modes of read: AllPictures reads the album art, any other value skips pictures.
    static constexpr int AllPictures = -1;
    static constexpr int NoPictures = 4194304;
    // Pictures larger than this are refused.
    static constexpr int MaxAlbumArtBytes = 10485760;
    // Side length of the stored album art.
    static constexpr int AlbumArtSide = 512;

    // Decoder of "Serato Markers2" marker data, supplied by the importers; without one the marker
    // lists stay as they are.
    using SeratoMarkersParser = SeratoMarkers (*)(SeratoMarkersForm form, const char* data,
                                                  size_t size);
    static void setSeratoMarkersParser(SeratoMarkersParser parser);

    // file: created by a file factory, opened for reading (mode 12) and locked (shared) by the
    // caller for as long as this reader is used.
    explicit MetaDataReader(zul::refptr<zulFile> file);

    // Fills record. Fails, leaving record untouched, when the file is not readable; fails with only
    // the file-level fields (size, name, type) filled when TagLib cannot read the file.
    bool read(TrackFileMetaData& record, int pictureMode);

    // The picture scaled so that its longer side is 512 pixels, as JPEG; empty when the picture
    // is larger than 10 MiB (logged), cannot be decoded, or is of unreasonable dimensions.
    static QByteArray extractAlbumArt(const TagLib::ByteVector& picture);

    // Creates the file for path through the factory, opens it for reading, takes the shared lock
    // and reads it. On failure logs "Failed to read meta data of" (debug) and returns false.
    static bool readMetaData(const QString& path, zulFileFactory& fileFactory,
                             TrackFileMetaData& record, int pictureMode);

private:
    zul::refptr<zulFile> m_file;
};
