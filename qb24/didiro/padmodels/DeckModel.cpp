#include "didiro/padmodels/DeckModel.h"

#include "didiro/padmodels/PadsControlModelAutoLoops.h"
#include "didiro/padmodels/PadsControlModelCues.h"
#include "didiro/padmodels/PadsControlModelLoopRegions.h"
#include "didiro/padmodels/PadsControlModelLoopRoll.h"
#include "didiro/padmodels/PadsControlModelManualLoops.h"
#include "didiro/padmodels/PadsControlModelSlicer.h"

DeckModel::DeckModel(StateMap* map, int deckIndex, QObject* parent) : QObject(parent)
{
    m_pads = {new PadsControlModelCues(map, deckIndex, this),
              new PadsControlModelLoopRegions(map, deckIndex, this),
              new PadsControlModelManualLoops(map, deckIndex, this),
              new PadsControlModelAutoLoops(map, deckIndex, this),
              new PadsControlModelLoopRoll(map, deckIndex, this),
              new PadsControlModelSlicer(map, deckIndex, false, this),
              new PadsControlModelSlicer(map, deckIndex, true, this)};
    for (PadsControlModel* pads : m_pads)
        connect(this, &DeckModel::shiftModeChanged, pads,
                &PadsControlModel::onDeckShiftModeChanged);
    m_group = 0;
    selectPerformancePadsMode(Cue);
}

DeckModel::~DeckModel() = default;

void DeckModel::setTransportControls(QObject* controls)
{
    if (controls)
        controls->setParent(this);
    m_transportControls = controls;
    emit transportControlsChanged();
}

void DeckModel::setTrackInfo(QObject* info)
{
    if (info)
        info->setParent(this);
    m_trackInfo = info;
    emit trackInfoChanged();
}

PadsControlModel* DeckModel::padsModel(int mode) const
{
    return mode >= 0 && mode < m_pads.size() ? m_pads.at(mode) : nullptr;
}

void DeckModel::setPerformancePadsMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit performancePadsModeChanged();
}

void DeckModel::setPerformancePadsModeGroup(int group)
{
    if (group == m_group)
        return;
    m_group = group;
    emit performancePadsModeGroupChanged();
}

QStringList DeckModel::performancePadsModeGroupNames() const
{
    return {QStringLiteral("Cue"), QStringLiteral("Loop1"), QStringLiteral("Loop2"),
            QStringLiteral("Slicer")};
}

void DeckModel::setShiftMode(bool shiftMode)
{
    if (shiftMode == m_shiftMode)
        return;
    m_shiftMode = shiftMode;
    emit shiftModeChanged(shiftMode);
}

void DeckModel::selectPerformancePadsMode(int mode)
{
    if (mode == m_mode || mode < 0 || mode >= m_pads.size())
        return;
    m_mode = mode;
    PadsControlModel* next = m_pads.at(mode);
    if (next != m_current) {
        if (m_current)
            m_current->onDeactivated();
        m_current = next;
        m_current->onActivated();
        emit padsControlChanged();
    }
    emit performancePadsModeChanged();
}

void DeckModel::onPerformanceModeButtonClicked(int index)
{
    switch (index) {
    case 0: selectPerformancePadsMode(Cue); break;
    case 1: selectPerformancePadsMode(m_mode == LoopRegion ? ManualLoop : LoopRegion); break;
    case 2: selectPerformancePadsMode(m_mode == AutoLoop ? LoopRoll : AutoLoop); break;
    case 3: selectPerformancePadsMode(m_mode == Slicer ? SlicerFixed : Slicer); break;
    default: break;
    }
    setPerformancePadsModeGroup(index);
}

void DeckModel::onShiftButtonClicked()
{
    m_shiftMode = !m_shiftMode;
    emit shiftModeChanged(m_shiftMode);
}
