#include "views/WaveFormZoomItem.h"

#include "didiro/trackdata/ITrackData.h"

WaveFormZoomItem::WaveFormZoomItem(QQuickItem* parent)
    : QQuickItem(parent),
      m_zoomState(zul::make_ref<ZoomStateObserver>(this)),
      m_slicerState(zul::make_ref<SlicerStateObserver>(this))
{}

WaveFormZoomItem::~WaveFormZoomItem()
{
    // The observers stop watching before the item they report to goes.
    m_zoomState->watchSecondsVisible({});
    m_zoomState->watchSpeed({});
    for (auto place : {SlicerStateObserver::LoopStart, SlicerStateObserver::LoopLength,
                       SlicerStateObserver::LoopActive})
        m_slicerState->watch(place, {});
}

zul::refptr<Property> WaveFormZoomItem::propertyOf(QObjProperty* wrapper)
{
    return wrapper ? wrapper->property() : zul::refptr<Property>();
}

void WaveFormZoomItem::setAmountOfSecondsVisibleProperty(QObjProperty* property)
{
    m_secondsVisible = property;
    m_zoomState->watchSecondsVisible(propertyOf(property));
}

void WaveFormZoomItem::setSpeedProperty(QObjProperty* property)
{
    m_speed = property;
    m_zoomState->watchSpeed(propertyOf(property));
}

void WaveFormZoomItem::setSlicerLoopStartProperty(QObjProperty* property)
{
    m_loopStart = property;
    m_slicerState->watch(SlicerStateObserver::LoopStart, propertyOf(property));
}

void WaveFormZoomItem::setSlicerLoopLengthProperty(QObjProperty* property)
{
    m_loopLength = property;
    m_slicerState->watch(SlicerStateObserver::LoopLength, propertyOf(property));
}

void WaveFormZoomItem::setSlicerLoopActiveProperty(QObjProperty* property)
{
    m_loopActive = property;
    m_slicerState->watch(SlicerStateObserver::LoopActive, propertyOf(property));
    emit slicerLoopActivePropertyChanged();
}

void WaveFormZoomItem::setTrackData(ITrackData* trackData)
{
    m_trackData = zul::refptr<ITrackData>(trackData);
    emit trackDataChanged();
}
