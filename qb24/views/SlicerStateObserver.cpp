#include "views/SlicerStateObserver.h"

#include "views/WaveFormZoomItem.h"

#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

SlicerStateObserver::~SlicerStateObserver()
{
    for (int place = LoopStart; place <= LoopActive; ++place)
        watch(Place(place), {});
}

void SlicerStateObserver::watch(Place place, zul::refptr<Property> property)
{
    zul::refptr<Property>& slot = m_properties[place];
    if (slot)
        slot->removeObserver(this);
    slot = std::move(property);
    if (slot)
        slot->addObserver(this);
}

void SlicerStateObserver::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_properties[LoopStart].get() || property == m_properties[LoopLength].get()) {
        const auto translator = property->translatorAs<DoubleTranslator>();
        if (!translator)
            return;
        (property == m_properties[LoopStart].get() ? loopStart : loopLength) = translator->value();
    } else if (property == m_properties[LoopActive].get()) {
        const auto translator = property->translatorAs<TwoStateTranslator>();
        if (!translator)
            return;
        active = translator->state();
        emit m_item->slicerLoopActiveChanged();
    }
}
