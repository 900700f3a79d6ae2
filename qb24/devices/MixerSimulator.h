// MixerSimulator: the node "/Mixer" that plays the part of a network mixer during development
// (command-line option "simulateMixer"): "NumberOfChannels" and one channel-assignment text per
// channel, "ChannelAssignment1" .. "ChannelAssignment<n>", with n from 1 to 4. Keeps the
// assignments unique: assigning a text to one channel clears every other channel that held it.
// Built and released by the application shell on the idle thread; property changes are handled
// on the thread that sets the property (the idle thread for the user interface and remote state).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>

#include <vector>

class MixerSimulator : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    // `channelCountText`: the option's value, read as a decimal integer (0 when it is not one).
    // A count outside 1 to 4 ends the program with a fatal message.
    MixerSimulator(StateMap* map, const QString& channelCountText);
    ~MixerSimulator() override;

    int channelCount() const { return int(m_channelAssignments.size()); }

    void stateChanged(Property* property) override;

private:
    zul::refptr<Property> m_numberOfChannels;
    std::vector<zul::refptr<Property>> m_channelAssignments;
};
