#include "didiro/K7BrellixPathHandler.h"

#include "didiro/LocationControl.h"
#include "statemap/tree/StateMap.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

K7BrellixPathHandler::Factory& installed()
{
    static K7BrellixPathHandler::Factory factory;
    return factory;
}

std::unique_ptr<QFile> open(const QString& path, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode))
        return nullptr;
    return file;
}

} // namespace

K7BrellixPathHandler::K7BrellixPathHandler() = default;
K7BrellixPathHandler::~K7BrellixPathHandler() = default;

void K7BrellixPathHandler::setLocationControl(LocationControl* control)
{
    m_locationControl = zul::refptr<LocationControl>(control);
}

void K7BrellixPathHandler::setStateMap(StateMap* map)
{
    m_stateMap = zul::refptr<StateMap>(map);
}

QString K7BrellixPathHandler::replaced(const QString& path, const QString& placeholder,
                                       const char* location) const
{
    const QString folder =
        locationDirectory(m_stateMap.get(), QString::fromLatin1(location)).absolutePath();
    QString result = path;
    return result.replace(placeholder, folder, Qt::CaseSensitive);
}

std::unique_ptr<QFile> K7BrellixPathHandler::openForReading(const char* path)
{
    if (!path)
        return nullptr;
    const QString text = QString::fromUtf8(path);
    if (text.startsWith(QLatin1String("$ImportedAudio/")))
        return open(replaced(text, QStringLiteral("$ImportedAudio"), "ImportedAudioPath"),
                    QIODevice::ReadOnly);
    if (text.startsWith(QLatin1String("$SampleMetaData/")))
        return open(replaced(text, QStringLiteral("$SampleMetaData"), "SampleMetaDataPath"),
                    QIODevice::ReadOnly);
    return open(text, QIODevice::ReadOnly);
}

std::unique_ptr<QFile> K7BrellixPathHandler::openForWriting(const char* path)
{
    if (!path)
        return nullptr;
    const QString text = QString::fromUtf8(path);
    if (text.startsWith(QLatin1String("$SampleMetaData/")))
        return open(replaced(text, QStringLiteral("$SampleMetaData"), "SampleMetaDataPath"),
                    QIODevice::WriteOnly);
    return open(text, QIODevice::WriteOnly);
}

char* K7BrellixPathHandler::resolvePath(const char* path)
{
    if (!path)
        return nullptr;
    const QString text = QString::fromUtf8(path);
    if (!text.startsWith(QLatin1String("$RenderedDrumLoops")))
        return nullptr;
    const QByteArray bytes =
        replaced(text, QStringLiteral("$RenderedDrumLoops"), "RenderedDrumLoopsPath").toUtf8();
    char* copy = static_cast<char*>(std::malloc(size_t(bytes.size()) + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()) + 1);
    return copy;
}

K7BrellixPathHandler::Factory K7BrellixPathHandler::factory()
{
    return [] { return std::make_unique<K7BrellixPathHandler>(); };
}

void K7BrellixPathHandler::installFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    installed() = std::move(factory);
}

K7BrellixPathHandler::Factory K7BrellixPathHandler::installedFactory()
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    return installed();
}
