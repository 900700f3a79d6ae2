#include "didiro/core/BeatInfoHostControl.h"

#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

namespace {

constexpr double kDefaultBeat = 1.414;
constexpr double kDefaultBeatLength = 500.0;
constexpr double kDefaultTempo = 128.0;
constexpr double kDefaultPosition = -1.0;

std::string nodeName(const zul::refptr<networkService::BeatInfoHost>& host)
{
    return (host ? host->uuid() : QUuid()).toString().toStdString();
}

void setDouble(const zul::refptr<Property>& property, double value)
{
    if (!property)
        return;
    if (zul::refptr<DoubleTranslator> t = property->translatorAs<DoubleTranslator>())
        t->setValue(value);
}

} // namespace

BeatInfoHostControl::BeatInfoHostControl(StateNode* parent, StateMap* stateMap,
                                         const zul::refptr<networkService::BeatInfoHost>& host)
    : QObject(nullptr), RefcountedStateNode(parent, nodeName(host), stateMap), m_host(host)
{
    m_id = createProperty("Id", State::makeString(m_host ? m_host->name() : QString()), 0);
    for (int d = 0; d < kPublishedDecks; ++d) {
        const std::string n = std::to_string(d + 1);
        DeckProperties& deck = m_decks[size_t(d)];
        deck.beat = createProperty("Beat" + n, State::makeDouble(kDefaultBeat), 0);
        deck.beatLength =
            createProperty("BeatLength" + n, State::makeDouble(kDefaultBeatLength), 0);
        deck.tempo = createProperty("Tempo" + n, State::makeDouble(kDefaultTempo), 0);
        deck.positionInSamples =
            createProperty("PositionInSamples" + n, State::makeDouble(kDefaultPosition), 0);
    }
    m_beat = createProperty("Beat", State::makeDouble(kDefaultBeat), 0);
    m_beatLength = createProperty("BeatLength", State::makeDouble(kDefaultBeatLength), 0);
    m_tempo = createProperty("Tempo", State::makeDouble(kDefaultTempo), 0);
    m_enabled =
        createProperty("Enabled", State::makeTwoState(false, false, "Off", "On", true), Observe);
    if (m_host)
        connect(m_host.get(), &networkService::BeatInfoHost::beatInfoChanged, this,
                &BeatInfoHostControl::beatInfoChanged, Qt::QueuedConnection);
}

BeatInfoHostControl::~BeatInfoHostControl()
{
    if (m_host)
        disconnect(m_host.get(), nullptr, this, nullptr);
}

void BeatInfoHostControl::removeProperties()
{
    zul::refptr<StateMap> map = stateMap();
    if (m_enabled)
        m_enabled->removeObserver(this);
    if (!map)
        return;
    std::vector<zul::refptr<Property>> properties{m_id, m_beat, m_beatLength, m_tempo, m_enabled};
    for (const DeckProperties& deck : m_decks)
        properties.insert(properties.end(),
                          {deck.beat, deck.beatLength, deck.tempo, deck.positionInSamples});
    for (const zul::refptr<Property>& property : properties)
        if (property)
            map->removeProperty(property->getPath());
}

void BeatInfoHostControl::stateChanged(Property* property)
{
    if (!property || !m_enabled || property != m_enabled.get())
        return;
    zul::refptr<Translator> translator = property->translator();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    if (external && external->lastChangeType() > 4)
        return;
    zul::refptr<TwoStateTranslator> t = property->translatorAs<TwoStateTranslator>();
    const bool wanted = t && t->state();
    if (wanted == m_subscribed || !m_host)
        return;
    m_subscribed = wanted;
    networkService::BeatInfoMessage message;
    message.type = wanted ? networkService::BeatInfoMessage::eSubscribe
                          : networkService::BeatInfoMessage::eUnsubscribe;
    m_host->send(message.encode());
}

void BeatInfoHostControl::beatInfoChanged()
{
    if (!m_host)
        return;
    const networkService::BeatInfoMessage message = m_host->lastMessage();
    const size_t published = std::min<size_t>(message.records.size(), kPublishedDecks);
    for (size_t d = 0; d < published; ++d) {
        const std::array<double, 4> v = networkService::BeatInfoMessage::values(message.records[d]);
        setDouble(m_decks[d].beat, v[0]);
        setDouble(m_decks[d].beatLength, v[1]);
        setDouble(m_decks[d].tempo, v[2]);
        setDouble(m_decks[d].positionInSamples, v[3]);
    }
    if (published > 0) {
        const std::array<double, 4> v = networkService::BeatInfoMessage::values(message.records[0]);
        setDouble(m_beat, v[0]);
        setDouble(m_beatLength, v[1]);
        setDouble(m_tempo, v[2]);
    }
}
