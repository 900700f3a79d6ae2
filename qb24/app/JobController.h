// The job controller of the library's long-running jobs lives with the library's job framework
// (library/jobs/); the application shell creates it on the state map, hands it to the client and
// the main window, and releases it first at shutdown.
#pragma once

#include "library/jobs/JobController.h"
