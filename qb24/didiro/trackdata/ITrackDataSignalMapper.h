// ITrackDataSignalMapper: relays the analysis signals of one track data with the track's identity
// (universal id and path), so that the analysis queue can follow many tracks through one set of
// slots. The queue creates one per watched track and connects the track data's detection signals
// to the slots of the same names with "on" in front. Lives on the queue's thread.
#pragma once

#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QString>

#include <cstdint>

class ITrackDataSignalMapper : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    explicit ITrackDataSignalMapper(zul::refptr<ITrackData> trackData, QObject* parent = nullptr);
    ~ITrackDataSignalMapper() override;

    const zul::refptr<ITrackData>& trackData() const { return m_trackData; }

signals:
    void detectionStarted(QString trackPath);
    void detectionStopped(int64_t trackId, QString trackPath);
    void detectionFinished(int64_t trackId, QString trackPath, double bpm);
    void detectionProgress(int64_t trackId, QString trackPath, double progress);
    void detectionError(int64_t trackId, QString trackPath);

public slots:
    void onDetectionStarted();
    void onDetectionStopped();
    void onDetectionFinished(double bpm);
    void onDetectionProgress(double progress);
    void onDetectionError();

private:
    int64_t trackId() const;
    QString trackPath() const;

    zul::refptr<ITrackData> m_trackData;
};
