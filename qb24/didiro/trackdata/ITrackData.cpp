#include "didiro/trackdata/ITrackData.h"

#include <QThread>

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"

#include <stdexcept>

ITrackData::ITrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory)
    : QObject(nullptr), m_filePath(path), m_fileFactory(std::move(fileFactory))
{}

ITrackData::~ITrackData() = default;

std::shared_ptr<zulAudioFormatReader> ITrackData::prototypeLocked() const
{
    if (!m_fileFactory)
        return {};
    if (!m_prototypeReader)
        m_prototypeReader = zulFileFormats::createReader(*m_fileFactory, m_filePath);
    return m_prototypeReader;
}

std::shared_ptr<zulAudioFormatReader> ITrackData::audioReader() const
{
    std::lock_guard<std::mutex> lock(m_readerMutex);
    return prototypeLocked();
}

std::unique_ptr<zulAudioFormatReader> ITrackData::createAudioReader(bool allowCreation) const
{
    std::lock_guard<std::mutex> lock(m_readerMutex);
    if (!m_prototypeReader && !allowCreation)
        throw std::runtime_error("Reader creation not allowed here.");
    const std::shared_ptr<zulAudioFormatReader> prototype = prototypeLocked();
    if (!prototype)
        return nullptr;
    return prototype->clone();
}

double ITrackData::sampleRate() const
{
    std::lock_guard<std::mutex> lock(m_readerMutex);
    const std::shared_ptr<zulAudioFormatReader> prototype = prototypeLocked();
    return prototype ? double(prototype->sampleRate()) : 44100.0;
}

int64_t ITrackData::lengthInSamples() const
{
    std::lock_guard<std::mutex> lock(m_readerMutex);
    const std::shared_ptr<zulAudioFormatReader> prototype = prototypeLocked();
    return prototype ? prototype->lengthInFrames() : 0;
}

int ITrackData::keyCode(int& kind) const
{
    kind = 0;
    return 0;
}

void ITrackData::releaseOnOwnThread(zul::refptr<ITrackData> trackData)
{
    if (!trackData || trackData->thread() == QThread::currentThread())
        return;
    ITrackData* target = trackData.get();
    // The call and its captured reference are destroyed on the target's thread.
    QMetaObject::invokeMethod(
        target, [kept = std::move(trackData)] { (void)kept; }, Qt::QueuedConnection);
}
