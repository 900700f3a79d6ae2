// The audio file format table: which reader kind decodes a file and which writer writes one,
// chosen by the file's suffix alone (lower case, without the dot), and the creation of a reader
// or a writer for a path. The table is fixed and read-only, so any thread may use it.
#pragma once

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulAudioFormatWriter.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class zulFileFactory;

class zulFileFormats
{
public:
    // Constructs a reader on the file and returns it, or null when it did not open.
    using ReaderFactory = std::unique_ptr<zulAudioFormatReader> (*)(zul::refptr<zulFile> file);
    // Constructs a writer on the (closed) destination file, or null.
    using WriterFactory = std::unique_ptr<zulAudioFormatWriter> (*)(zul::refptr<zulFile> file);

    struct Format
    {
        std::vector<std::string> extensions; // lower case, without the dot
        ReaderFactory factory;
        std::vector<std::string> writerExtensions;
        WriterFactory writerFactory = nullptr;
    };

    // The table: Ogg Vorbis ("ogg"), FLAC ("flac", "oga" as Ogg FLAC), FFmpeg (the rest); one
    // writer, 24-bit WAV under "wav".
    static const std::vector<Format>& formats();
    // The suffix of a path: the text after its last ".", lower-cased; empty without a dot.
    static std::string extensionOf(const QString& path);
    // The factory for a suffix, or null when no reader takes it.
    static ReaderFactory factoryFor(const std::string& extension);
    // The writer factory for a suffix, or null when no writer takes it.
    static WriterFactory writerFactoryFor(const std::string& extension);

    // A reader for the file at path, created through the file factory, or null: the suffix has no
    // reader (logged as a warning), the file factory gives no file, or the reader does not open
    // (logged at debug level). A refused file lock raises the locker's exception.
    static std::unique_ptr<zulAudioFormatReader> createReader(zulFileFactory& fileFactory,
                                                              const QString& path);
    // A writer of the format under `extension` on the file at path, created (not opened) through
    // the file factory, or null: no writer takes the suffix (logged as a warning) or the file
    // factory gives no file.
    static std::unique_ptr<zulAudioFormatWriter>
    createWriter(zulFileFactory& fileFactory, const QString& path, const std::string& extension);
};
