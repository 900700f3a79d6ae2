#include "didiro/trackdata/ITrackDataSignalMapper.h"

#include <QMetaType>

ITrackDataSignalMapper::ITrackDataSignalMapper(zul::refptr<ITrackData> trackData, QObject* parent)
    : QObject(parent), m_trackData(std::move(trackData))
{
    // The signals carry the id under its typedef name; queued connections need it registered.
    static const int registered = qRegisterMetaType<int64_t>("int64_t");
    Q_UNUSED(registered)
}

ITrackDataSignalMapper::~ITrackDataSignalMapper()
{
    ITrackData::releaseOnOwnThread(std::move(m_trackData));
}

int64_t ITrackDataSignalMapper::trackId() const
{
    return m_trackData ? m_trackData->universalId() : -1;
}

QString ITrackDataSignalMapper::trackPath() const
{
    return m_trackData ? m_trackData->path() : QString();
}

void ITrackDataSignalMapper::onDetectionStarted()
{
    emit detectionStarted(trackPath());
}

void ITrackDataSignalMapper::onDetectionStopped()
{
    emit detectionStopped(trackId(), trackPath());
}

void ITrackDataSignalMapper::onDetectionFinished(double bpm)
{
    emit detectionFinished(trackId(), trackPath(), bpm);
}

void ITrackDataSignalMapper::onDetectionProgress(double progress)
{
    emit detectionProgress(trackId(), trackPath(), progress);
}

void ITrackDataSignalMapper::onDetectionError()
{
    emit detectionError(trackId(), trackPath());
}
