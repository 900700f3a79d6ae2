#include "didiro/readers/zulFileFormats.h"

#include "didiro/readers/ffmpegFileReader.h"
#include "didiro/readers/flacFileReader.h"
#include "didiro/readers/oggFileReader.h"
#include "didiro/readers/wavFileWriter.h"
#include "network/files/zulFileFactory.h"

#include "tables/LoggingCategories.h"

#include <unordered_map>

namespace {

using SuffixMap = std::unordered_map<std::string, zulFileFormats::ReaderFactory>;

const SuffixMap& suffixMap()
{
    static const SuffixMap map = [] {
        SuffixMap m;
        for (const auto& format : zulFileFormats::formats()) {
            for (const auto& extension : format.extensions)
                m[extension] = format.factory;
        }
        return m;
    }();
    return map;
}

// Builds the map before main runs, so that lookups never race its construction.
const SuffixMap& s_builtBeforeMain = suffixMap();

} // namespace

const std::vector<zulFileFormats::Format>& zulFileFormats::formats()
{
    static const std::vector<Format> table = {
        {{"ogg"}, &oggFileReader::create},
        {{"flac", "oga"}, &flacFileReader::create},
        {{"mp3", "m4a", "mp4", "aac", "aif", "aiff", "wav"},
         &ffmpegFileReader::create,
         {"wav"},
         &wavFileWriter::create},
    };
    return table;
}

std::string zulFileFormats::extensionOf(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::string();
    return path.mid(dot + 1).toLower().toStdString();
}

zulFileFormats::ReaderFactory zulFileFormats::factoryFor(const std::string& extension)
{
    const auto& map = suffixMap();
    const auto it = map.find(extension);
    return it == map.end() ? nullptr : it->second;
}

zulFileFormats::WriterFactory zulFileFormats::writerFactoryFor(const std::string& extension)
{
    for (const auto& format : formats()) {
        for (const auto& e : format.writerExtensions) {
            if (e == extension && format.writerFactory)
                return format.writerFactory;
        }
    }
    return nullptr;
}

std::unique_ptr<zulAudioFormatWriter> zulFileFormats::createWriter(zulFileFactory& fileFactory,
                                                                   const QString& path,
                                                                   const std::string& extension)
{
    const WriterFactory factory = writerFactoryFor(extension);
    if (!factory) {
        qCWarning(lcFileformats) << "Failed to find a suitable writer for"
                                 << QString::fromStdString(extension);
        return nullptr;
    }
    zul::refptr<zulFile> file = fileFactory.createFile(path.toUtf8().constData());
    if (!file)
        return nullptr;
    return factory(std::move(file));
}

std::unique_ptr<zulAudioFormatReader> zulFileFormats::createReader(zulFileFactory& fileFactory,
                                                                   const QString& path)
{
    const ReaderFactory factory = factoryFor(extensionOf(path));
    if (!factory) {
        qCWarning(lcFileformats) << "Failed to find a suitable reader for" << path;
        return nullptr;
    }
    zul::refptr<zulFile> file =
        fileFactory.createFile(path.toUtf8().constData(), zulFileFactory::CreateCached);
    if (!file)
        return nullptr;
    std::unique_ptr<zulAudioFormatReader> reader = factory(std::move(file));
    if (!reader) {
        qCDebug(lcFileformats) << "Failed to create reader for file" << path;
        return nullptr;
    }
    return reader;
}
