// Registration of the program's classes with QML and of the value types that cross threads or live
// in QVariants. registerBrellixQmlTypes() registers the property tree's module "StateMap", then
// the module "Brellix" 1.0 (the classes the user interface names: uncreatable controllers and
// models, the enumeration holders, the creatable elements) interleaved with the metatypes under
// the exact names their signal and slot signatures spell; registerLibraryMetaTypes() the library
// handles that the start-up sequence registers right after it. Types of subsystems that are not
// part of the program yet are added at their place in the order by the work that brings them.
// Once per process each, on the main thread, before the first QML engine exists and before any
// queued signal carries one of the types; later calls do nothing.
#pragma once

void registerBrellixQmlTypes();
void registerLibraryMetaTypes();

namespace brellixqml {
// The module every registered type belongs to, and its only version.
constexpr const char kModule[] = "Brellix";
constexpr int kMajor = 1;
constexpr int kMinor = 0;
} // namespace brellixqml
