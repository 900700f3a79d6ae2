#include "didiro/transport/TransportMachineSnapshot.h"

#include "didiro/transport/PlayCueControl.h"

#include <QMutexLocker>

std::string TransportMachineSnapshot::save(PlayCueControl& source)
{
    QMutexLocker lock(&source.m_machineMutex);
    return source.m_machine->snapshot();
}

void TransportMachineSnapshot::restore(PlayCueControl& destination, const std::string& snapshot)
{
    QMutexLocker lock(&destination.m_machineMutex);
    destination.m_machine->process(PlayPauseCueStutterMachine::LeaveCurrentState());
    std::shared_ptr<TransportStateMachine> machine = TransportStateMachine::fromSnapshot(snapshot);
    destination.m_machine = machine;
    machine->setControl(&destination);
    machine->process(PlayPauseCueStutterMachine::ReEnterCurrentState());
}
