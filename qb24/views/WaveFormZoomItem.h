// WaveFormZoomItem (QML "WaveFormZoom"): the non-visual item that binds a scrolling waveform's
// zoom to the property tree: the seconds shown, the playback speed and the slicer loop. Its two
// observers keep the current values; the waveform item reads them. GUI thread (the observers'
// signals come from the thread that changes a property).
#pragma once

#include "views/SlicerStateObserver.h"
#include "views/ZoomStateObserver.h"

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"

#include <QPointer>
#include <QQuickItem>

class ITrackData;

class WaveFormZoomItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* amountOfSecondsVisibleProperty READ amountOfSecondsVisibleProperty WRITE setAmountOfSecondsVisibleProperty)
    Q_PROPERTY(QObjProperty* speedProperty READ speedProperty WRITE setSpeedProperty)
    Q_PROPERTY(QObjProperty* slicerLoopStartProperty READ slicerLoopStartProperty WRITE setSlicerLoopStartProperty)
    Q_PROPERTY(QObjProperty* slicerLoopLengthProperty READ slicerLoopLengthProperty WRITE setSlicerLoopLengthProperty)
    Q_PROPERTY(QObjProperty* slicerLoopActiveProperty READ slicerLoopActiveProperty WRITE setSlicerLoopActiveProperty NOTIFY slicerLoopActivePropertyChanged)
    Q_PROPERTY(ITrackData* trackData READ trackData WRITE setTrackData NOTIFY trackDataChanged)

public:
    explicit WaveFormZoomItem(QQuickItem* parent = nullptr);
    ~WaveFormZoomItem() override;

    QObjProperty* amountOfSecondsVisibleProperty() const { return m_secondsVisible; }
    void setAmountOfSecondsVisibleProperty(QObjProperty* property);
    QObjProperty* speedProperty() const { return m_speed; }
    void setSpeedProperty(QObjProperty* property);
    QObjProperty* slicerLoopStartProperty() const { return m_loopStart; }
    void setSlicerLoopStartProperty(QObjProperty* property);
    QObjProperty* slicerLoopLengthProperty() const { return m_loopLength; }
    void setSlicerLoopLengthProperty(QObjProperty* property);
    QObjProperty* slicerLoopActiveProperty() const { return m_loopActive; }
    void setSlicerLoopActiveProperty(QObjProperty* property);
    ITrackData* trackData() const { return m_trackData.get(); }
    void setTrackData(ITrackData* trackData);

    ZoomStateObserver& zoomState() { return *m_zoomState; }
    SlicerStateObserver& slicerState() { return *m_slicerState; }

signals:
    void amountOfSecondsVisibleChanged();
    void speedChanged();
    void slicerLoopActiveChanged();
    void slicerLoopActivePropertyChanged();
    void trackDataChanged();

private:
    static zul::refptr<Property> propertyOf(QObjProperty* wrapper);

    QPointer<QObjProperty> m_secondsVisible;
    QPointer<QObjProperty> m_speed;
    QPointer<QObjProperty> m_loopStart;
    QPointer<QObjProperty> m_loopLength;
    QPointer<QObjProperty> m_loopActive;
    zul::refptr<ZoomStateObserver> m_zoomState;
    zul::refptr<SlicerStateObserver> m_slicerState;
    zul::refptr<ITrackData> m_trackData;
};
