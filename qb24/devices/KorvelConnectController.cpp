#include "devices/KorvelConnectController.h"

#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

namespace {

void setUuidText(const zul::refptr<Property>& property, const QString& text)
{
    if (const zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
        string->setString(text);
}

} // namespace

KorvelConnectController::KorvelConnectController(zul::INode* parent, StateMap* map,
                                                 zulNetworkExchange::HostEnumerator* hosts)
    : QObject(nullptr), StateNode(parent, "KorvelConnect", map, AddToParent)
{
    m_startConnectTo = createProperty("StartConnectTo", State::createEmptyString(), 0);
    m_mixerUuid = createProperty("MixerUuid", State::createEmptyString(), Observe);
    if (hosts) {
        connect(hosts, &zulNetworkExchange::HostEnumerator::hostRemoved, this,
                &KorvelConnectController::hostRemoved);
        connect(hosts, &zulNetworkExchange::HostEnumerator::hostAdded, this,
                &KorvelConnectController::hostAdded);
        // Started once the controller is held: a report changes "MixerUuid", whose observers
        // take references to the controller.
        QMetaObject::invokeMethod(hosts, "start", Qt::QueuedConnection);
    }
}

KorvelConnectController::~KorvelConnectController()
{
    m_mixerUuid.reset();
    m_startConnectTo.reset();
}

QString KorvelConnectController::hostName(const zulNetworkExchange::Host& host)
{
    return host.objectName();
}

QString KorvelConnectController::mixerUuid() const
{
    const zul::refptr<StringTranslator> string = m_mixerUuid->translatorAs<StringTranslator>();
    return string ? string->string() : QString();
}

void KorvelConnectController::hostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (host && hostName(*host) == QLatin1String(kMixerModelName))
        setUuidText(m_mixerUuid, host->uuid().toString());
}

void KorvelConnectController::hostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (host && mixerUuid() == host->uuid().toString())
        setUuidText(m_mixerUuid, QString());
}
