#include "app/BrellixWindowHandlerHandle.h"

BrellixWindowHandlerHandle::BrellixWindowHandlerHandle(QObject* handler, QScreen* screen_,
                                                       QWindow* window_, int location_,
                                                       int visibility_)
    : QObject(handler), screen(screen_), window(window_), location(location_),
      visibility(visibility_)
{}
