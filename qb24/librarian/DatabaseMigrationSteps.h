// The migration steps of the library schema that every migration manager gets (the factory's
// steps) and the two early steps the library controller registers with the librarian. Plain
// factories; the steps they make are stateless and may be shared between managers.
#pragma once

#include <memory>
#include <vector>

namespace librarian {

class DatabaseMigrationBase;

// The built-in steps in ascending order of their from-versions.
std::vector<std::shared_ptr<DatabaseMigrationBase>> createBuiltInMigrationSteps();
// The steps 1.0.0 -> 1.1.0 -> 1.2.0, which rewrite the stored performance data of every track;
// the program registers them with the librarian (Librarian::addMigration) at start.
std::vector<std::shared_ptr<DatabaseMigrationBase>> createPerformanceDataMigrationSteps();

} // namespace librarian
