// KorvelConnectController: the node "/Client/KorvelConnect" of the link to an external network
// mixer: "StartConnectTo" (the unit to connect to) and "MixerUuid" (the UUID of the mixer found
// on the network, empty while there is none). A discovered unit named kMixerModelName sets the
// UUID; its disappearance clears it. Host reports arrive on the idle thread; built there too.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>

class KorvelConnectController : public QObject, public StateNode
{
    Q_OBJECT

public:
    // The model name a mixer announces on the network.
    static constexpr const char* kMixerModelName = "VX-T4400Kestra";

    // Node "KorvelConnect" under parent, added to it.
    KorvelConnectController(zul::INode* parent, StateMap* map);
    ~KorvelConnectController() override;

    // A unit appeared: its name and UUID text. A mixer sets "MixerUuid".
    void onHostAdded(const QString& name, const QString& uuid);
    // A unit went: clears "MixerUuid" when it held that unit's UUID.
    void onHostRemoved(const QString& uuid);

    QString mixerUuid() const;

private:
    zul::refptr<Property> m_startConnectTo;
    zul::refptr<Property> m_mixerUuid;
};
