// BeatInfoSenderControl: the state-map face of the beat-info exchange (node "BeatInfoSenderControl"
// under "/Didiro"): one BeatInfoHostControl child per other unit that offers "BeatInfo", made and
// removed as the sender reports the units (its signals reach the control queued). Idle thread.
#pragma once

#include "didiro/core/BeatInfoHost.h"
#include "didiro/core/BeatInfoHostControl.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QList>
#include <QObject>
#include <QUuid>

class StateMap;
namespace networkService {
class BeatInfoSender;
}

class BeatInfoSenderControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    BeatInfoSenderControl(StateNode* parent, StateMap* stateMap,
                          networkService::BeatInfoSender* sender);
    ~BeatInfoSenderControl() override;

    networkService::BeatInfoSender* sender() const { return m_sender.get(); }
    // The peer of that UUID, null when it offers no beat information.
    zul::refptr<networkService::BeatInfoHost> beatInfoHostForUuid(const QUuid& uuid) const;
    QList<zul::refptr<BeatInfoHostControl>> hostControls() const { return m_hosts; }

public slots:
    void beatInfoHostAdded(zul::refptr<networkService::BeatInfoHost> host);
    void beatInfoHostRemoved(zul::refptr<networkService::BeatInfoHost> host);

private:
    zul::refptr<networkService::BeatInfoSender> m_sender;
    QList<zul::refptr<BeatInfoHostControl>> m_hosts;
};
