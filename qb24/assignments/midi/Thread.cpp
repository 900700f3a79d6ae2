#include "assignments/midi/Thread.h"

#include "assignments/ScriptRoot.h"
#include "assignments/items/MidiAssignmentItem.h"
#include "assignments/midi/DeviceAdapter.h"
#include "assignments/midi/DeviceItem.h"
#include "assignments/midi/QmlMidiDevice.h"
#include "assignments/qml/Object.h"

#include <QLoggingCategory>
#include <QQmlContext>

#include <atomic>

Q_LOGGING_CATEGORY(lcMidiThread, "zul.assignments.midithread", QtWarningMsg)

namespace zulAssignments {
namespace Midi {

namespace {
std::atomic<int> g_deviceSoftId{0};
} // namespace

Thread::Thread(DeviceAdapter* adapter) : m_adapter(adapter)
{
    setObjectName(QStringLiteral("Midi Thread (%1)").arg(QString::fromStdString(adapter->getName())));
    moveToThread(this);
    m_midiMethod = metaObject()->method(metaObject()->indexOfSlot("s_midi(zulMidiMessage)"));
}

Thread::~Thread() = default;

void Thread::run()
{
    setPriority(QThread::HighestPriority);
    m_engine = QSharedPointer<QQmlEngine>(new QQmlEngine(this));
    m_scriptRoot = new ScriptRoot(m_adapter->stateMap(), m_adapter, this);
    m_midiDevice = new QmlMidiDevice(m_adapter->device(), true, this);
    QQmlEngine::setObjectOwnership(m_scriptRoot, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_midiDevice, QQmlEngine::CppOwnership);
    m_engine->addImportPath(QStringLiteral(":/zulAssignments/"));
    QQmlContext* context = m_engine->rootContext();
    const QString path = QString::fromStdString(m_adapter->getPath());
    const auto device = m_adapter->device();
    context->setContextProperty(QStringLiteral("deviceName"),
                                QString::fromStdString(m_adapter->getName()));
    context->setContextProperty(QStringLiteral("devicePath"), path);
    const auto inquiry = device ? device->attributes.find("InquiryResponse")
                                : std::map<std::string, std::string>::const_iterator();
    context->setContextProperty(QStringLiteral("deviceInquiryResponse"),
                                device && inquiry != device->attributes.end()
                                    ? QString::fromStdString(inquiry->second)
                                    : QString());
    context->setContextProperty(QStringLiteral("Brellix"), m_scriptRoot);
    context->setContextProperty(QStringLiteral("Midi"), m_midiDevice);

    qCDebug(lcMidiThread) << "Thread starting ..." << path;
    exec();

    qCDebug(lcMidiThread) << "Thread stopping ..." << path;
    QMutexLocker lock(&m_mutex);
    qCDebug(lcMidiThread) << "Deleting device item wrapper ..." << path;
    m_deviceItem.reset();
    qCDebug(lcMidiThread) << "Deleting assignment object ..." << path;
    m_rootAssignment = nullptr;
    m_assignmentDocument.reset();
    qCDebug(lcMidiThread) << "Deleting device object ..." << path;
    m_deviceObject = nullptr;
    m_deviceDocument.reset();
    context->setContextProperty(QStringLiteral("Brellix"), nullptr);
    context->setContextProperty(QStringLiteral("Midi"), nullptr);
    qCDebug(lcMidiThread) << "Resetting didiro ..." << path;
    m_engine.reset();
    qCDebug(lcMidiThread) << "Deleting qmlMidiDevice ..." << path;
    delete m_midiDevice;
    m_midiDevice = nullptr;
    qCDebug(lcMidiThread) << "Deleting script root ..." << path;
    delete m_scriptRoot;
    m_scriptRoot = nullptr;
    qCDebug(lcMidiThread) << "Done stopping.";
}

void Thread::s_midi(const zulMidiMessage& msg)
{
    {
        QMutexLocker lock(&m_mutex);
        const bool consumed = m_deviceItem && m_deviceItem->handleMidi(msg);
        if (!consumed && m_rootAssignment)
            m_rootAssignment->midiIn(msg);
    }
    pendingMessages.fetch_sub(1);
}

void Thread::attachDeviceItem()
{
    m_deviceItem.reset(new DeviceItem(m_deviceObject));
    connect(m_deviceItem.get(), &DeviceItem::deviceInfoChanged, this, &Thread::deviceInfoChanged);
    m_deviceItem->onDeviceInfoChanged();
    m_deviceObject->setProperty("adapter", QVariant::fromValue<QObject*>(m_adapter));
}

bool Thread::loadQml(const QUrl& assignmentPath, const QUrl& devicePath)
{
    QMutexLocker lock(&m_mutex);
    if (m_assignmentDocument) {
        qCDebug(lcMidiThread) << "Deleting existing assignmentObject";
        m_assignmentDocument.reset();
    }
    if (m_deviceDocument) {
        qCDebug(lcMidiThread) << "Deleting existing deviceObject";
        m_deviceItem.reset();
        m_deviceObject = nullptr;
        m_deviceDocument.reset();
    }
    m_rootAssignment = nullptr;
    qCInfo(lcMidiThread) << "Loading:";
    qCInfo(lcMidiThread) << "\tDevice:" << devicePath;
    qCInfo(lcMidiThread) << "\tAssignment:" << assignmentPath;

    m_deviceDocument.reset(new Qml::Object(m_engine));
    if (!m_deviceDocument->loadFromUrl(devicePath)) {
        qCWarning(lcMidiThread) << "Failed parsing" << devicePath;
        m_deviceDocument.reset();
        return false;
    }
    m_deviceObject = m_deviceDocument->objectFor(&m_deviceDocument->root());
    if (m_deviceObject) {
        QQmlEngine::setObjectOwnership(m_deviceObject, QQmlEngine::CppOwnership);
        attachDeviceItem();
        QQmlContext* context = m_engine->rootContext();
        context->setContextProperty(QStringLiteral("_deviceSoftId_"), g_deviceSoftId.fetch_add(1));
        context->setContextProperty(QStringLiteral("device"), m_deviceObject);
    }
    emit deviceObjectChanged();

    m_assignmentDocument.reset(new Qml::Object(m_engine));
    if (!m_assignmentDocument->loadFromUrl(assignmentPath)) {
        qCWarning(lcMidiThread) << "Failed parsing" << assignmentPath;
        return false;
    }
    m_rootAssignment = qobject_cast<MidiAssignmentItem*>(
        m_assignmentDocument->objectFor(&m_assignmentDocument->root()));
    if (!m_rootAssignment) {
        qCWarning(lcMidiThread)
            << "Malformed Assignment file, root was not of type MidiAssignmentItem";
        return false;
    }
    QQmlEngine::setObjectOwnership(m_rootAssignment, QQmlEngine::CppOwnership);
    emit assignmentObjectChanged();
    return true;
}

bool Thread::loadQml(const QString&, bool useUserAssignment)
{
    return loadQml(m_adapter->assignmentUrl(useUserAssignment),
                   m_adapter->deviceUrl(useUserAssignment));
}

void Thread::saveQml(const QString& basePath)
{
    QMutexLocker lock(&m_mutex);
    const QUrl deviceUrl = QUrl::fromLocalFile(basePath + QStringLiteral("_Device.qml"));
    const QUrl assignmentUrl = QUrl::fromLocalFile(basePath + QStringLiteral("_Assignments.qml"));
    qCDebug(lcMidiThread) << "Saving to" << deviceUrl << "and" << assignmentUrl;
    if (m_deviceDocument)
        m_deviceDocument->saveToUrl(deviceUrl);
    if (m_assignmentDocument)
        m_assignmentDocument->saveToUrl(assignmentUrl);
}

void Thread::sendMidiMessage(const zulMidiMessage& message)
{
    if (m_midiDevice && m_midiDevice->enabled())
        m_midiDevice->send(message);
}

void Thread::s_updateAssignmentComponent(Serializer::Component* component)
{
    QMutexLocker lock(&m_mutex);
    if (!m_assignmentDocument)
        return;
    m_assignmentDocument->updateComponent(component);
    m_rootAssignment = qobject_cast<MidiAssignmentItem*>(
        m_assignmentDocument->objectFor(&m_assignmentDocument->root()));
    emit assignmentObjectChanged();
}

void Thread::s_updateDeviceComponent(Serializer::Component* component)
{
    QMutexLocker lock(&m_mutex);
    if (!m_deviceDocument)
        return;
    if (m_assignmentDocument)
        m_assignmentDocument->destroyObjects();
    m_deviceItem.reset();
    m_rootAssignment = nullptr;
    QQmlContext* context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("device"), nullptr);
    m_deviceObject = nullptr;
    m_deviceDocument->updateComponent(component);
    m_deviceObject = m_deviceDocument->objectFor(&m_deviceDocument->root());
    if (m_deviceObject && m_assignmentDocument) {
        attachDeviceItem();
        context->setContextProperty(QStringLiteral("devicePath"),
                                    QString::fromStdString(m_adapter->getPath()));
        context->setContextProperty(QStringLiteral("device"), m_deviceObject);
        m_assignmentDocument->createComponents();
        m_rootAssignment = qobject_cast<MidiAssignmentItem*>(
            m_assignmentDocument->objectFor(&m_assignmentDocument->root()));
    } else {
        qCWarning(lcMidiThread).nospace()
            << "Could not create Device Object for Assignment ("
            << QString::fromStdString(m_adapter->getName()) << ")";
    }
    emit deviceObjectChanged();
}

} // namespace Midi
} // namespace zulAssignments
