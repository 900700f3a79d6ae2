#include "statemap/io/AdapterHost.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/io/AdapterObserver.h"
#include "statemap/io/JsonForm.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QThread>

#include <cmath>

namespace {

const QString kServiceName = QStringLiteral("StateMap");
const QString kRemoteProperties = QStringLiteral("/RemoteProperties");

QString textOf(Property* property)
{
    const zul::refptr<StringTranslator> text =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return text ? text->toString() : QString();
}

} // namespace

bool RemoteStatePolicy::isNeverShared(const QString& path)
{
    // Sync, doubling and the beat-info subscriptions speak their own protocols between units; no
    // peer sets them directly.
    if (path.startsWith(QLatin1String("/Didiro/Sync/")) ||
        path.startsWith(QLatin1String("/Didiro/DeckDouble/")) ||
        path.startsWith(QLatin1String("/Didiro/BeatInfoSenderControl/")))
        return true;
    return path.startsWith(QLatin1String("/Didiro/Deck")) &&
           path.contains(QLatin1String("/InstantDouble/"));
}

bool RemoteStatePolicy::isShared(const QString& path) const
{
    if (isNeverShared(path))
        return false;
    for (const QString& entry : sharedPaths) {
        if (entry.isEmpty())
            continue;
        if (entry == path)
            return true;
        if (entry.endsWith(QLatin1Char('/')) && path.startsWith(entry) &&
            path.size() > entry.size())
            return true;
    }
    return false;
}

AdapterHost::AdapterHost(StateNode* adapterNode, StateMap* map,
                         const zul::refptr<zulNetworkExchange::Host>& host,
                         const RemoteStatePolicy& policy)
    : StateNode(adapterNode, host ? host->uuid().toString().toStdString() : std::string(), map,
                StateNode::AddToParent),
      m_host(host), m_policy(policy), m_nodePath(QString::fromStdString(getPath()))
{
    if (m_host) {
        connect(m_host.get(), &zulNetworkExchange::Host::servicesChanged, this,
                &AdapterHost::onServiceChanged, Qt::DirectConnection);
        connect(m_host.get(), &zulNetworkExchange::Host::serviceBroadcast, this,
                &AdapterHost::onServiceBroadcast, Qt::DirectConnection);
    }
    m_register = createProperty("Register", State::createEmptyString(), StateNode::Observe);
    m_unregister = createProperty("Unregister", State::createEmptyString(), StateNode::Observe);
    m_registerKey = m_register.get();
    m_unregisterKey = m_unregister.get();
    m_ready = true;
}

AdapterHost::~AdapterHost()
{
    shutdown();
}

zul::refptr<zulNetworkExchange::Host> AdapterHost::host() const
{
    QMutexLocker lock(&m_serviceMutex);
    return m_host;
}

zul::refptr<zulNetworkExchange::Service> AdapterHost::service() const
{
    QMutexLocker lock(&m_serviceMutex);
    return m_service;
}

QString AdapterHost::mirrorPrefix() const
{
    return m_nodePath + kRemoteProperties;
}

QString AdapterHost::mirrorKey(const QString& peerPath) const
{
    return mirrorPrefix() + peerPath;
}

QStringList AdapterHost::mirrorPaths() const
{
    QMutexLocker lock(&m_mirrorsMutex);
    return m_mirrors.keys();
}

QStringList AdapterHost::watchedPaths() const
{
    QMutexLocker lock(&m_watchersMutex);
    return m_watchers.keys();
}

// ---- Service binding ----------------------------------------------------------------------------

void AdapterHost::onServiceChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host || host.get() != this->host().get())
        return;
    bindService();
}

void AdapterHost::onServiceBroadcast(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host || host.get() != this->host().get())
        return;
    bindService();
}

void AdapterHost::bindService()
{
    zul::refptr<zulNetworkExchange::Service> current;
    zul::refptr<zulNetworkExchange::Service> previous;
    {
        QMutexLocker lock(&m_serviceMutex);
        if (!m_host || !m_ready)
            return;
        current = m_host->getService(kServiceName).lock();
        previous = m_service;
        m_service = current;
    }
    const bool changed = current.get() != previous.get();
    if (changed && previous)
        disconnect(previous.get(), &zulNetworkExchange::Service::readyRead, this,
                   &AdapterHost::onReadyRead);
    if (!current)
        return;
    if (changed) {
        connect(current.get(), &zulNetworkExchange::Service::readyRead, this,
                &AdapterHost::onReadyRead);
        // The peer knows nothing of this unit's registrations on a new service, including those
        // made while no service was bound: send them all.
        QStringList peerPaths;
        {
            QMutexLocker lock(&m_mirrorsMutex);
            const QString prefix = mirrorPrefix();
            for (auto it = m_mirrors.constBegin(); it != m_mirrors.constEnd(); ++it)
                peerPaths.append(it.key().mid(prefix.size()));
        }
        for (const QString& peerPath : qAsConst(peerPaths)) {
            qCInfo(lcNetworkAdapter) << "sendRegister:" << peerPath;
            AdapterMessage::Message message;
            message.type = AdapterMessage::eRegister;
            message.path = peerPath;
            message.interval = -1;
            send(message);
        }
    }
    onReadyRead();
}

// ---- Receiving ----------------------------------------------------------------------------------

void AdapterHost::onReadyRead()
{
    const zul::refptr<zulNetworkExchange::Service> service = this->service();
    if (!service)
        return;
    while (service->packetsAvailable()) {
        const QByteArray packet = service->readPacket();
        if (packet.isEmpty())
            break; // a service that reports packets but yields none would never end this loop
        handlePacket(packet);
    }
}

void AdapterHost::handlePacket(const QByteArray& packet)
{
    QBuffer buffer;
    buffer.setData(packet);
    if (!buffer.open(QIODevice::ReadOnly))
        return;
    int malformed = 0;
    while (!buffer.atEnd()) {
        const AdapterMessage::Message message = AdapterMessage::read(buffer);
        qCDebug(lcNetworkAdapter) << "Received:" << message;
        if (message.type == AdapterMessage::eInvalid) {
            ++malformed;
            continue;
        }
        handleMessage(message);
    }
    if (malformed > 0)
        qCWarning(lcNetworkAdapter) << "Dropped" << malformed << "malformed message part(s) from"
                                    << QString::fromStdString(getName());
}

void AdapterHost::handleMessage(const AdapterMessage::Message& message)
{
    switch (message.type) {
    case AdapterMessage::eStateChanged: receiveStateChanged(message); break;
    case AdapterMessage::eSetState: receiveSetState(message); break;
    case AdapterMessage::eRegister: receiveRegister(message); break;
    case AdapterMessage::eUnregister: receiveUnregister(message); break;
    default: break;
    }
}

void AdapterHost::receiveStateChanged(const AdapterMessage::Message& message)
{
    if (!message.path.startsWith(QLatin1Char('/'))) {
        qCWarning(lcNetworkAdapter)
            << "eStateChanged for a path that is not absolute dropped:" << message.path;
        return;
    }
    m_receivingThread = QThread::currentThreadId();
    const zul::refptr<Property> mirror = mirrorFor(message.path, true);
    if (mirror) {
        if (const zul::refptr<StringTranslator> text = mirror->translatorAs<StringTranslator>())
            text->setString(message.payload);
    }
    m_receivingThread = nullptr;
}

void AdapterHost::receiveSetState(const AdapterMessage::Message& message)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const zul::refptr<Property> property = map->findProperty(message.path.toStdString());
    if (!property)
        return;
    if (!m_policy.isShared(message.path)) {
        qCWarning(lcNetworkAdapter)
            << "eSetState refused: the property is not shared with other units:" << message.path;
        return;
    }
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(message.payload.toUtf8(), &error).object();
    if (object.isEmpty())
        return;
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    int type = -1;
    if (typeValue.isDouble()) {
        const double t = typeValue.toDouble();
        type = (t >= 0.0 && t < 2147483647.0) ? int(std::trunc(t)) : -1;
    }
    if (type < 0 || type != property->getType())
        return;
    if (!translatorHasJsonForm(type)) {
        qCWarning(lcNetworkAdapter)
            << "eSetState refused: the property has no JSON form:" << message.path;
        return;
    }
    if (const zul::refptr<Translator> translator = property->translator())
        translator->fromJson(object);
}

void AdapterHost::receiveRegister(const AdapterMessage::Message& message)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const zul::refptr<Property> property = map->findProperty(message.path.toStdString());
    if (!property)
        return;
    zul::refptr<AdapterObserver> previous;
    {
        QMutexLocker lock(&m_watchersMutex);
        if (!m_ready)
            return;
        const zul::refptr<AdapterObserver> watcher =
            zul::make_ref<AdapterObserver>(this, message.interval, property);
        previous = m_watchers.value(message.path);
        m_watchers.insert(message.path, watcher);
        if (previous) {
            property->removeObserver(previous.get());
            previous->stop();
        }
        // Reports the current State at once: the first eStateChanged (now, or when the interval
        // ends).
        property->addObserver(watcher.get());
    }
}

void AdapterHost::receiveUnregister(const AdapterMessage::Message& message)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const zul::refptr<Property> property = map->findProperty(message.path.toStdString());
    if (!property)
        return;
    QMutexLocker lock(&m_watchersMutex);
    const zul::refptr<AdapterObserver> watcher = m_watchers.take(message.path);
    if (watcher) {
        if (const zul::refptr<Property> watched = watcher->property())
            watched->removeObserver(watcher.get());
        watcher->stop();
    }
}

// ---- Mirrors
// --------------------------------------------------------------------------------------

zul::refptr<Property> AdapterHost::mirrorProperty(const QString& peerPath)
{
    return mirrorFor(peerPath, false);
}

zul::refptr<Property> AdapterHost::mirrorFor(const QString& peerPath, bool fromPeer)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return zul::refptr<Property>();
    const QString key = mirrorKey(peerPath);
    if (fromPeer) {
        QMutexLocker lock(&m_mirrorsMutex);
        if (!m_mirrors.contains(key) && m_mirrors.size() >= m_policy.maxMirrors) {
            qCWarning(lcNetworkAdapter) << "Mirror limit of" << m_policy.maxMirrors
                                        << "reached; state of" << peerPath << "dropped";
            return zul::refptr<Property>();
        }
    }
    const zul::refptr<Property> property(map->getProperty(key.toStdString()));
    if (property->getType() != StringTranslator::StateType) {
        if (QThread::currentThread() == thread())
            property->requestState(State::createEmptyString(), true);
        else
            QMetaObject::invokeMethod(this, "createInitialState", Qt::QueuedConnection,
                                      Q_ARG(QString, key));
    }
    QMutexLocker lock(&m_mirrorsMutex);
    if (!m_mirrors.contains(key)) {
        // Observed before it is entered: the State reported at once is not taken for a local write.
        property->addObserver(this);
        m_mirrors.insert(key, property);
    }
    return property;
}

void AdapterHost::createInitialState(QString propertyPath)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const zul::refptr<Property> property(map->getProperty(propertyPath.toStdString()));
    if (property->getType() != StringTranslator::StateType)
        property->requestState(State::createEmptyString(), true);
}

// ---- Local changes
// --------------------------------------------------------------------------------

void AdapterHost::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_registerKey && property == m_registerKey) {
        const QString peerPath = textOf(property);
        if (peerPath.isEmpty())
            return;
        bool registered = false;
        {
            QMutexLocker lock(&m_mirrorsMutex);
            registered = m_mirrors.contains(mirrorKey(peerPath));
        }
        if (registered)
            return;
        mirrorProperty(peerPath);
        qCInfo(lcNetworkAdapter) << "sendRegister:" << peerPath;
        AdapterMessage::Message message;
        message.type = AdapterMessage::eRegister;
        message.path = peerPath;
        message.interval = -1;
        send(message); // without a service it goes out when one is bound
        return;
    }

    if (m_unregisterKey && property == m_unregisterKey) {
        const QString peerPath = textOf(property);
        if (peerPath.isEmpty())
            return;
        const QString key = mirrorKey(peerPath);
        bool registered = false;
        {
            QMutexLocker lock(&m_mirrorsMutex);
            registered = m_mirrors.contains(key);
        }
        if (registered) {
            qCInfo(lcNetworkAdapter) << "sendUnRegister:" << peerPath;
            AdapterMessage::Message message;
            message.type = AdapterMessage::eUnregister;
            message.path = peerPath;
            send(message);
        }
        zul::refptr<Property> mirror;
        {
            QMutexLocker lock(&m_mirrorsMutex);
            mirror = m_mirrors.take(key);
            if (mirror)
                mirror->removeObserver(this);
        }
        if (mirror)
            mirror->requestState(State(), true);
        return;
    }

    const QString path = QString::fromStdString(property->path());
    if (path.contains(QLatin1String("RemoteProperties")) &&
        property->translatorAs<StringTranslator>()) {
        if (m_receivingThread.load() == QThread::currentThreadId())
            return; // the peer's own State being stored
        bool registered = false;
        {
            QMutexLocker lock(&m_mirrorsMutex);
            registered = m_mirrors.contains(path);
        }
        if (!registered)
            return;
        const QString peerPath =
            path.mid(path.indexOf(kRemoteProperties) + kRemoteProperties.size());
        const QString text = textOf(property);
        qCDebug(lcNetworkAdapter) << "sendSetState:" << peerPath << text;
        AdapterMessage::Message message;
        message.type = AdapterMessage::eSetState;
        message.path = peerPath;
        message.payload = text;
        send(message);
        return;
    }

    if (m_ready)
        sendStateChanged(zul::refptr<Property>(property));
}

// ---- Sending
// --------------------------------------------------------------------------------------

bool AdapterHost::send(const AdapterMessage::Message& message)
{
    const zul::refptr<zulNetworkExchange::Service> service = this->service();
    if (!service)
        return false;
    return service->write(AdapterMessage::encode(message), false);
}

void AdapterHost::sendStateChanged(const zul::refptr<Property>& property)
{
    if (!property || !service())
        return;
    const zul::refptr<Translator> translator = property->translator();
    if (!translator)
        return;
    const State state = property->getState();
    const QString path = QString::fromStdString(property->path());
    if (!translatorHasJsonForm(state.type())) {
        qCDebug(lcNetworkAdapter) << "not sent: type" << state.type() << "of" << path
                                  << "has no JSON form";
        return;
    }
    QJsonObject object;
    translator->toJson(object, state);
    object.insert(QStringLiteral("type"), int(state.type()));
    const QString payload = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    qCDebug(lcNetworkAdapter) << "sendStateChanged:" << path << payload;
    AdapterMessage::Message message;
    message.type = AdapterMessage::eStateChanged;
    message.path = path;
    message.payload = payload;
    send(message);
}

// ---- Teardown
// -------------------------------------------------------------------------------------

void AdapterHost::shutdown()
{
    m_ready = false;
    if (m_register)
        m_register->removeObserver(this);
    if (m_unregister)
        m_unregister->removeObserver(this);

    zul::refptr<zulNetworkExchange::Service> service;
    zul::refptr<zulNetworkExchange::Host> host;
    {
        QMutexLocker lock(&m_serviceMutex);
        service.swap(m_service);
        host.swap(m_host);
    }
    if (service)
        disconnect(service.get(), nullptr, this, nullptr);
    if (host)
        disconnect(host.get(), nullptr, this, nullptr);

    QMap<QString, zul::refptr<AdapterObserver>> watchers;
    {
        QMutexLocker lock(&m_watchersMutex);
        watchers.swap(m_watchers);
        for (const auto& watcher : qAsConst(watchers)) {
            if (const zul::refptr<Property> watched = watcher->property())
                watched->removeObserver(watcher.get());
            watcher->stop();
        }
    }
    watchers.clear();

    {
        QMutexLocker lock(&m_mirrorsMutex);
        for (const auto& mirror : qAsConst(m_mirrors))
            mirror->removeObserver(this);
        m_mirrors.clear();
    }
    m_register.reset();
    m_unregister.reset();
}
