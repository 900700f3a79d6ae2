#include "app/MixerSimulator.h"

#include "statemap/tree/Property.h"
#include "statemap/translators/StringTranslator.h"

namespace {

QString textOf(Property* property)
{
    zul::refptr<StringTranslator> text =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return text ? text->string() : QString();
}

} // namespace

MixerSimulator::MixerSimulator(StateMap* map)
    : QObject(nullptr), RefcountedStateNode(nullptr, "Mixer", map)
{}

MixerSimulator::~MixerSimulator()
{
    std::vector<zul::refptr<Property>> channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        channels.swap(m_channels);
    }
    for (const zul::refptr<Property>& channel : channels)
        channel->removeObserver(this);
}

void MixerSimulator::addChannelAssignment(const zul::refptr<Property>& channel)
{
    if (!channel)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels.push_back(channel);
    }
    channel->addObserver(this);
}

void MixerSimulator::stateChanged(Property* property)
{
    const QString assigned = textOf(property);
    if (assigned.isEmpty())
        return;
    std::vector<zul::refptr<Property>> others;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const zul::refptr<Property>& channel : m_channels) {
            if (channel.get() != property)
                others.push_back(channel);
        }
    }
    for (const zul::refptr<Property>& other : others) {
        if (textOf(other.get()) == assigned) {
            if (zul::refptr<StringTranslator> text = other->translatorAs<StringTranslator>())
                text->setString(QString());
        }
    }
}
