// Registration of the property tree with Qt's meta-type system and of the QML module "StateMap"
// 1.0. Run once per process on the idle thread, before a QML engine loads a file that imports
// "StateMap" (and before the application registers its own module).
#pragma once

void registerStateMapQmlTypes();
