// Registration of the assignment module for scripts: the value types that travel between the
// controller threads, the native QML types of "zulAssignments" 1.0 and the resources of the script
// library under ":/zulAssignments/". Called once on the idle thread before any controller thread
// starts; safe to call again.
#pragma once

namespace zulAssignments {

void registerAssignmentTypes();

} // namespace zulAssignments
