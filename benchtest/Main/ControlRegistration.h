// The application's control classes by their skin class names ("TestApp. ..."), registered with
// the application's control factory once at start-up, before any skin control is built. Names
// whose classes are not part of the program yet are left out: the factory builds them as panels.
// Message thread.
#pragma once

#include "ControlBase/ControlFactory.h"

namespace NX {

// Registers every class name of the table with its create function; 0.
NXRESULT RegisterTestAppControlClasses(LControlFactory& factory);

} // namespace NX
