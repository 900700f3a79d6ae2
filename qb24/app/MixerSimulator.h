// MixerSimulator: the node "/Mixer" that stands in for an external network mixer during
// development (option "simulateMixer"). It holds the channel-assignment texts
// "/Mixer/ChannelAssignment<n>" and keeps each assignment unique: setting one channel to a text
// clears every other channel that held the same text. Observer calls arrive on the thread that
// changes a channel; built and released on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>

#include <mutex>
#include <vector>

class MixerSimulator : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    explicit MixerSimulator(StateMap* map);
    ~MixerSimulator() override;

    // Holds and observes one channel's assignment text.
    void addChannelAssignment(const zul::refptr<Property>& channel);

    void stateChanged(Property* property) override;

private:
    std::mutex m_mutex;
    std::vector<zul::refptr<Property>> m_channels;
};
