#include "app/SilenceControl.h"

#include "statemap/translators/TwoStateTranslator.h"

SilenceControl::~SilenceControl()
{
    for (const zul::refptr<Property>& p : m_playStates)
        p->removeObserver(this);
}

void SilenceControl::observePlayState(const zul::refptr<Property>& playState)
{
    if (!playState)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playStates.push_back(playState);
    }
    playState->addObserver(this);
    update();
}

void SilenceControl::stateChanged(Property*)
{
    update();
}

void SilenceControl::update()
{
    std::vector<zul::refptr<Property>> playStates;
    zul::refptr<Property> silentProperty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        playStates = m_playStates;
        silentProperty = m_silentProperty;
    }
    bool silent = true;
    for (const zul::refptr<Property>& p : playStates) {
        auto t = p->translatorAs<TwoStateTranslator>();
        if (t && t->state())
            silent = false;
    }
    m_silent.store(silent);
    if (silentProperty) {
        auto t = silentProperty->translatorAs<TwoStateTranslator>();
        if (t && t->state() != silent)
            t->setState(silent);
    }
}
