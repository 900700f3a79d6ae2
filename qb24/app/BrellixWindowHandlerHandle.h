// BrellixWindowHandlerHandle: the record of one extra window the script root placed on a screen
// (screen, window, location, visibility). Owned by its BrellixWindowHandler; GUI thread.
#pragma once

#include <QObject>

class QScreen;
class QWindow;

class BrellixWindowHandlerHandle : public QObject
{
    Q_OBJECT

public:
    BrellixWindowHandlerHandle(QObject* handler, QScreen* screen, QWindow* window, int location,
                               int visibility);

    QScreen* screen = nullptr;
    QWindow* window = nullptr;
    int location = 0;
    int visibility = 0;
};
