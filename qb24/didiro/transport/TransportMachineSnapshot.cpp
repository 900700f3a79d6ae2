#include "didiro/transport/TransportMachineSnapshot.h"

#include "didiro/transport/PlayCueControl.h"

#include <QMutexLocker>

#include <atomic>

std::string TransportMachineSnapshot::save(PlayCueControl& source)
{
    QMutexLocker lock(&source.m_machineMutex);
    return source.m_machine->snapshot();
}

void TransportMachineSnapshot::restore(PlayCueControl& destination, const std::string& snapshot)
{
    // The dispatch publishes the state for other threads and unlocks, also when the snapshot is
    // malformed and the old machine stays.
    destination.m_machineMutex.lock();
    PlayCueControl::MachineDispatch dispatch(destination);
    dispatch.machine->process(PlayPauseCueStutterMachine::LeaveCurrentState());
    std::shared_ptr<TransportStateMachine> machine = TransportStateMachine::fromSnapshot(snapshot);
    machine->setControl(&destination);
    // Readers on other threads may be loading the pointer meanwhile.
    std::atomic_store(&destination.m_machine, machine);
    dispatch.machine = machine;
    machine->process(PlayPauseCueStutterMachine::ReEnterCurrentState());
}
