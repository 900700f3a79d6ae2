#include "didiro/padmodels/ToolbarModel.h"

#include "didiro/padmodels/ButtonModel.h"

ToolbarModel::ToolbarModel(QObject* parent)
    : QObject(parent), m_mixer(new ButtonModel(this)), m_crossfader(new ButtonModel(this))
{}

ToolbarModel::~ToolbarModel() = default;

QObject* ToolbarModel::mixerButton() const
{
    return m_mixer;
}

QObject* ToolbarModel::crossfaderButton() const
{
    return m_crossfader;
}
