// Registration of the program's QML types: the property tree's module "StateMap" first, then the
// types of the application shell that the skins name. Once per process, on the idle thread,
// before the first QML file is loaded; later calls do nothing.
#pragma once

void registerBrellixQmlTypes();
