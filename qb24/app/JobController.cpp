#include "app/JobController.h"

#include "statemap/tree/StateMap.h"

JobController::JobController(StateMap* stateMap) : m_stateMap(stateMap) {}

JobController::~JobController() = default;
