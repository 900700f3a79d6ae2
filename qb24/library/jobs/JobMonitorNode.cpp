#include "library/jobs/JobMonitorNode.h"

#include "library/jobs/JobProperties.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>

#include <threadweaver/jobinterface.h>

using namespace jobproperties;

JobMonitorNode::JobMonitorNode(ThreadWeaver::JobPointer job, const QString& displayName,
                               const QString& iconName, zul::INode* parent,
                               const std::string& name, StateMap* stateMap, bool interruptable)
    : QObject(nullptr), StateNode(parent, name, stateMap, StateNode::AddToParent),
      m_job(std::move(job)), m_name(QString::fromStdString(name))
{
    m_status = createProperty("Status",
                              State::makeStringList(0, 0,
                                                    {QStringLiteral("New"), QStringLiteral("Running"),
                                                     QStringLiteral("Failed"),
                                                     QStringLiteral("Succeeded")},
                                                    true),
                              Force);
    m_progress = createProperty(
        "Progress",
        State::createNormalizedFloatWithCurve("%.2f%%", 0, 0, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f),
        Force);
    m_progressMessage = createProperty("ProgressMessage", State::createEmptyString(), Force);
    m_displayName = createProperty("Name", State::makeString(displayName), Force);
    m_icon = createProperty("Icon", State::makeString(iconName), Force);
    m_requestAbort =
        createProperty("RequestAbort", State::makeActionTrigger("Off", "Triggered"), Force);
    if (const auto trigger = translatorOf<TwoStateTranslator>(m_requestAbort))
        trigger->setEditable(interruptable);
    // Observed only now: a change heard during construction would count the node while nobody
    // holds it yet.
    if (m_requestAbort)
        m_requestAbort->addObserver(this);
}

JobMonitorNode::~JobMonitorNode() = default;

void JobMonitorNode::setStatus(Status status)
{
    if (const auto list = translatorOf<StringListTranslator>(m_status)) {
        if (list->index() != status)
            list->setIndex(status);
    }
}

void JobMonitorNode::markRunning()
{
    setStatus(Running);
}

void JobMonitorNode::markFailed()
{
    m_failed = true;
    setStatus(Failed);
}

void JobMonitorNode::markDone()
{
    if (!m_failed)
        setStatus(Succeeded);
}

void JobMonitorNode::leave()
{
    if (m_requestAbort)
        m_requestAbort->removeObserver(this);
    detachFromParent(false);
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    for (const zul::refptr<Property>& property :
         {m_status, m_progress, m_progressMessage, m_displayName, m_icon, m_requestAbort}) {
        if (property)
            map->removeProperty(property->path());
    }
}

void JobMonitorNode::stateChanged(Property* property)
{
    if (!property || property != m_requestAbort.get() || !m_job)
        return;
    if (isOn(m_requestAbort))
        m_job->requestAbort();
}

void JobMonitorNode::onJobProgress(ThreadWeaver::JobPointer, float progress)
{
    const auto value = translatorOf<NormalizedFloatTranslator>(m_progress);
    if (!value)
        return;
    const bool known = progress >= 0.0f;
    if (value->editable() != known)
        value->setEditable(known);
    value->setValue(std::min(1.0f, std::max(0.0f, progress)));
}

void JobMonitorNode::onJobProgressMessage(ThreadWeaver::JobPointer, QString message)
{
    setText(m_progressMessage, message);
}
