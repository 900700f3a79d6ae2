#include "didiro/mixer/MixerControlModel.h"

MixerControlModel::MixerControlModel(QObject* parent) : QObject(parent) {}

MixerControlModel::~MixerControlModel() = default;

void MixerControlModel::setVisible(bool val)
{
    if (val == m_visible)
        return;
    m_visible = val;
    emit visibleChanged(val);
}

void MixerControlModel::toggleVisible()
{
    m_visible = !m_visible;
    emit visibleChanged(m_visible);
}
