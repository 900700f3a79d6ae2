// JobController: the queue of long-running jobs (imports, exports, packing, tag writing) with
// their progress. The start-up sequence creates it on the state map, hands it to the client and
// the main window, and releases it first at shutdown. The job framework fills in the queue; this
// class is the seam it plugs into. Created and released on the idle thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

class StateMap;

class JobController : public zul::refcounted
{
public:
    explicit JobController(StateMap* stateMap);
    ~JobController() override;

    StateMap* stateMap() const { return m_stateMap.get(); }

private:
    zul::refptr<StateMap> m_stateMap;
};
