#include "app/BrellixWindowHandler.h"

#include "app/BrellixWindowHandlerHandle.h"

BrellixWindowHandler::BrellixWindowHandler(QObject* parent) : QObject(parent) {}

BrellixWindowHandler::~BrellixWindowHandler()
{
    for (BrellixWindowHandlerHandle* handle : m_handles)
        delete handle;
    m_handles.clear();
}

BrellixWindowHandlerHandle* BrellixWindowHandler::addHandle(QScreen* screen, QWindow* window,
                                                            int location, int visibility)
{
    auto* handle = new BrellixWindowHandlerHandle(this, screen, window, location, visibility);
    m_handles.append(handle);
    return handle;
}
