#include "didiro/mixer/SweepFxControlBase.h"

#include "didiro/mixer/Dsp.h"

SweepFxControlBase::SweepFxControlBase(StateNode* parent, StateMap* stateMap,
                                       const std::string& name)
    : RefcountedStateNode(parent, name, stateMap)
{}

SweepFxControlBase::~SweepFxControlBase()
{
    m_stage.reset();
}

void SweepFxControlBase::setStage(zul::Dsp* stage)
{
    m_stage = zul::refptr<zul::Dsp>(stage);
}
