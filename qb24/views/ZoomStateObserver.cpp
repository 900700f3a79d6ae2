#include "views/ZoomStateObserver.h"

#include "views/WaveFormZoomItem.h"

#include "statemap/translators/NormalizedFloatTranslator.h"

ZoomStateObserver::~ZoomStateObserver()
{
    watch(m_secondsVisibleProperty, {});
    watch(m_speedProperty, {});
}

void ZoomStateObserver::watch(zul::refptr<Property>& place, zul::refptr<Property> property)
{
    if (place)
        place->removeObserver(this);
    place = std::move(property);
    if (place)
        place->addObserver(this);
}

void ZoomStateObserver::watchSecondsVisible(zul::refptr<Property> property)
{
    watch(m_secondsVisibleProperty, std::move(property));
}

void ZoomStateObserver::watchSpeed(zul::refptr<Property> property)
{
    watch(m_speedProperty, std::move(property));
}

void ZoomStateObserver::setFrozen(bool value)
{
    frozen = value;
    const auto translator = m_secondsVisibleProperty
                                ? m_secondsVisibleProperty->translatorAs<NormalizedFloatTranslator>()
                                : zul::refptr<NormalizedFloatTranslator>();
    if (translator && translator->editable() != !value)
        translator->setEditable(!value);
}

void ZoomStateObserver::stateChanged(Property* property)
{
    if (!property)
        return;
    const auto translator = property->translatorAs<NormalizedFloatTranslator>();
    if (!translator)
        return;
    if (property == m_secondsVisibleProperty.get()) {
        secondsVisible = double(translator->unnormalized());
        emit m_item->amountOfSecondsVisibleChanged();
    } else if (property == m_speedProperty.get()) {
        double factor = (double(translator->unnormalized()) + 100.0) / 100.0;
        if (factor <= 0.01)
            factor = 0.01;
        speedFactor = factor;
        emit m_item->speedChanged();
        if (frozen)
            heldSpeedFactor = factor;
    }
}
