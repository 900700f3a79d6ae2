#include "devices/MixerSimulator.h"

#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

#include <QDebug>

namespace {

QString assignmentText(Property* property)
{
    const zul::refptr<StringTranslator> text =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return text ? text->string() : QString();
}

} // namespace

MixerSimulator::MixerSimulator(StateMap* map, const QString& channelCountText)
    : QObject(nullptr), RefcountedStateNode(nullptr, "Mixer", map)
{
    const int channels = channelCountText.trimmed().toInt();
    qInfo() << "Mixer Simulator started with" << channels << "channels";
    if (channels < 1 || channels > 4)
        qFatal("Wrong number of simulated mixer channels specified ( must be between 1 and 4 )");
    m_numberOfChannels = createProperty(
        "NumberOfChannels", State::createIntegerWithValue(channels, channels, channels), Force);
    for (int channel = 1; channel <= channels; ++channel) {
        const std::string name = "ChannelAssignment" + std::to_string(channel);
        m_channelAssignments.push_back(createProperty(name, State::createEmptyString(), Observe));
    }
}

MixerSimulator::~MixerSimulator()
{
    m_channelAssignments.clear();
    m_numberOfChannels.reset();
}

void MixerSimulator::stateChanged(Property* property)
{
    bool isAssignment = false;
    for (const zul::refptr<Property>& channel : m_channelAssignments)
        isAssignment = isAssignment || channel.get() == property;
    if (!isAssignment)
        return;
    const QString assigned = assignmentText(property);
    if (assigned.isEmpty())
        return;
    for (const zul::refptr<Property>& other : m_channelAssignments) {
        if (other.get() == property || assignmentText(other.get()) != assigned)
            continue;
        if (const zul::refptr<StringTranslator> text = other->translatorAs<StringTranslator>())
            text->setString(QString());
    }
}
