#include "library/IntegrationController.h"

IntegrationController::IntegrationController(zul::INode* parent, const std::string& name,
                                             StateMap* map, QObject* owner)
    : QObject(owner), StateNode(parent, name, map, StateNode::AddToParent)
{}

IntegrationController::~IntegrationController() = default;

void IntegrationController::onJobStarted()
{
    setUpdatingDatabase(true);
}

void IntegrationController::onJobFinished()
{
    setUpdatingDatabase(false);
}

void IntegrationController::setUpdatingDatabase(bool updating)
{
    if (m_isUpdatingDatabase == updating)
        return;
    m_isUpdatingDatabase = updating;
    emit isUpdatingDatabaseChanged(updating);
}
