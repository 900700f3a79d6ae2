#include "didiro/mixer/MixerControl.h"

#include "didiro/Configuration.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueChannelControl.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/PreviewChannel.h"
#include "didiro/mixer/ZoneChannel.h"
#include "didiro/mixer/ZoneChannelControl.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

zul::refptr<TwoStateTranslator> twoStateOf(Property* property)
{
    return property ? property->translatorAs<TwoStateTranslator>()
                    : zul::refptr<TwoStateTranslator>();
}

} // namespace

MixerControl::MixerControl(StateNode* parent, StateMap* stateMap, StateNode* host,
                           zul::Dsp* zonePlayerStage, zul::Dsp* previewStage)
    : RefcountedStateNode(parent, "Mixer", stateMap)
{
    const unsigned decks = Configuration::numberOfDecks(stateMap);
    if (decks > Mixer::MaxChannels)
        qCWarning(lcBrellixDidiro)
            << "The mixer serves at most" << Mixer::MaxChannels << "channels, not" << decks;
    m_channelCount = std::min(decks, Mixer::MaxChannels);

    m_dualFilterPoles = createProperty(
        "DualFilterPoles",
        State::makeStringList(1, 1, {"1 Pole", "2 Pole", "4 Pole", "6 Pole", "8 Pole"}, false),
        Persistent);
    m_channelLimiterEnabled =
        createProperty("ChannelLimiterEnabled", State::makeTwoState(true, true, "Off", "On", true),
                       Observe | Persistent);
    createProperty("CrossfaderPosition", State::createIntegerWithValue(64, 0, 127), Observe);
    createProperty("CrossfaderCurve", State::createIntegerWithValue(64, 0, 127), Observe);
    createProperty("AutoPFLDeckIndex", State::createIntegerWithValue(-1, -1, 3), Force);
    createProperty("FxRouting", State::makeTwoState(true, true, "Pre Fader", "Post Fader", true),
                   Persistent);

    if (stateMap && Configuration::flag(stateMap, "HasDeckLayers")) {
        m_deckLayer = zul::refptr<Property>(stateMap->getProperty("/GUI/Decks/Deck/Layer"));
        if (m_deckLayer)
            m_deckLayer->addObserver(this);
    }
    const bool internal = Configuration::flag(stateMap, "InternalMixerMode");
    m_internalMixerMode = createProperty("InternalMixerMode",
                                         State::makeTwoState(internal, internal, "Off", "On", true),
                                         Observe | Persistent);
    getMixer();
    // The property's first report may not reach this node before the property is stored.
    selectRoutine();

    if (Configuration::cueChannel(stateMap)) {
        m_cueControl = zul::refptr<CueChannelControl>(
            new CueChannelControl(this, stateMap, m_mixer->cueChannel()));
        addChild(m_cueControl.get());
    }
    if (Configuration::zoneOut(stateMap)) {
        // The player's stage goes in first so that the initial "Active" (off) disables it.
        if (zonePlayerStage)
            m_mixer->zoneChannel()->setDsp(zonePlayerStage, 0);
        m_zoneControl = zul::refptr<ZoneChannelControl>(
            new ZoneChannelControl(this, stateMap, m_mixer->zoneChannel()));
        addChild(m_zoneControl.get());
    }
    if (Configuration::flag(stateMap, "Preview")) {
        m_previewChain = zul::refptr<PreviewChannel>(m_mixer->previewChannel());
        if (previewStage)
            m_previewChain->setDsp(previewStage, 0);
        if (stateMap)
            m_previewTrackPath = zul::refptr<Property>(
                stateMap->getProperty("/Client/Librarian/Preview/PreviewTrackPath"));
    }

    m_mainControl = zul::refptr<MainChannelControl>(
        new MainChannelControl(this, stateMap, m_mixer->mainChannel(), host));
    addChild(m_mainControl.get());

    m_cueExclusive = createProperty("CueExclusive",
                                    State::makeTwoState(true, true, "Off", "On", true), Persistent);
    if (stateMap) {
        m_cueSolo = zul::refptr<Property>(stateMap->getProperty("/Client/Preferences/CueSolo"));
        if (auto solo = twoStateOf(m_cueSolo.get())) {
            m_cueSolo->addObserver(this);
            if (auto exclusive = twoStateOf(m_cueExclusive.get()))
                exclusive->setState(solo->state());
        }
    }

    const bool cue = Configuration::flag(stateMap, "CueChannel");
    for (unsigned i = 0; i < m_channelCount; ++i) {
        zul::refptr<MixerChannelControl> control(
            new MixerChannelControl(this, stateMap, m_mixer->channel(i), int(i)));
        if (cue)
            control->setCueChain(m_mixer->cueChannel());
        m_channelControls.push_back(control);
        addChild(control.get());
    }
}

MixerControl::~MixerControl()
{
    for (Property* observed : {m_deckLayer.get(), m_cueSolo.get()}) {
        if (observed)
            observed->removeObserver(this);
    }
    for (const auto& control : m_channelControls)
        removeChild(control.get());
    for (StateNode* child : {static_cast<StateNode*>(m_mainControl.get()),
                             static_cast<StateNode*>(m_zoneControl.get()),
                             static_cast<StateNode*>(m_cueControl.get())}) {
        if (child)
            removeChild(child);
    }
    m_channelControls.clear();
    m_mainControl.reset();
    m_zoneControl.reset();
    m_cueControl.reset();
    m_previewChain.reset();
    // The mixer stops its workers when its last reference goes.
    m_mixer.reset();
}

zul::refptr<Mixer> MixerControl::getMixer()
{
    if (!m_mixer) {
        m_mixer = zul::refptr<Mixer>(new Mixer(m_channelCount));
        m_mixer->forceStreamUpdate();
        m_mixer->startThreads();
    }
    return m_mixer;
}

MixerChannelControl* MixerControl::channelControl(unsigned index) const
{
    return index < m_channelControls.size() ? m_channelControls[index].get() : nullptr;
}

void MixerControl::refreshMeters()
{
    std::vector<MeterControl*> meters;
    for (const auto& channel : m_channelControls)
        meters.push_back(channel->meterControl());
    meters.push_back(m_cueControl ? m_cueControl->meterControl() : nullptr);
    meters.push_back(m_mainControl ? m_mainControl->meterControl() : nullptr);
    for (MeterControl* meter : meters) {
        if (!meter || meter->isInactive())
            continue;
        meter->refresh();
        meter->checkClip();
    }
}

void MixerControl::selectRoutine()
{
    if (!m_mixer)
        return;
    auto mode = twoStateOf(m_internalMixerMode.get());
    if (!mode)
        return;
    if (mode->state())
        m_mixer->setRoutine(Mixer::Routine::InternalMix);
    else if (m_mixer->channelCount() < 2)
        m_mixer->setRoutine(Mixer::Routine::RoutedUnthreaded);
    else
        m_mixer->setRoutine(Mixer::Routine::Routed);
}

void MixerControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_channelLimiterEnabled.get()) {
        auto enabled = twoStateOf(property);
        zul::refptr<StateMap> map = stateMap();
        if (!enabled || !map)
            return;
        for (const auto& control : m_channelControls) {
            zul::refptr<Property> activation(
                map->getProperty(control->getPath() + "/Limiter/Activation"));
            if (auto t = twoStateOf(activation.get()))
                t->setState(enabled->state());
        }
    } else if (property == m_internalMixerMode.get()) {
        getMixer();
        selectRoutine();
    } else if (m_cueSolo && property == m_cueSolo.get()) {
        auto solo = twoStateOf(property);
        auto exclusive = twoStateOf(m_cueExclusive.get());
        if (solo && exclusive && solo->state() != exclusive->state())
            exclusive->setState(solo->state());
    } else if (m_deckLayer && property == m_deckLayer.get()) {
        if (!m_mixer)
            return;
        if (m_previewTrackPath) {
            if (auto text = m_previewTrackPath->translatorAs<StringTranslator>())
                text->setString(QString());
        }
        float layer = 0.0f;
        if (auto integer = property->translatorAs<IntegerTranslator>())
            layer = float(integer->unnormalizedValue());
        else if (auto t = property->translatorAs<ExternalControllerTranslator>())
            layer = t->unnormalized();
        m_mixer->setPreviewOutputIndex(layer > 0.0f && std::isfinite(layer) ? unsigned(layer) : 0u);
    }
}
