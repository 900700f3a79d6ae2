#include "didiro/transport/TrackSkipFilter.h"

#include "statemap/translators/TwoStateTranslator.h"

#include <QDebug>

TrackSkipFilter::TrackSkipFilter(zul::weakptr<AutoPlayControlInterface> autoPlayControl,
                                 int deckIndex)
    : m_autoPlayControl(std::move(autoPlayControl)), m_deckIndex(deckIndex)
{}

bool TrackSkipFilter::checkStateOperation(StateChannel::MessageType, const State& state)
{
    bool requested = false;
    const int32_t type = state.type();
    if (type >= 1 && type <= 3) {
        requested = state.size() > TwoStateTranslator::ValueOffset &&
                    state.data()[TwoStateTranslator::ValueOffset] != 0;
    } else if (type == TwoStateTranslator::SetValueRequest) {
        // {change type (4 bytes), take-over type (1 byte), value (1 byte)}
        requested = state.size() > 5 && state.data()[5] != 0;
    } else if (type == TwoStateTranslator::EditableRequest) {
        return false;
    } else {
        qCritical()
            << "unexpected state type" << type << "in"
            << "virtual bool TrackSkipFilter::checkStateOperation(StateChannel::MessageType, const "
               "State&)";
        return false;
    }
    if (!requested)
        return true;
    zul::refptr<AutoPlayControlInterface> autoPlay = m_autoPlayControl.lock();
    return autoPlay && !autoPlay->isAutoPlayActive(m_deckIndex);
}
