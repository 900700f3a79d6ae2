// BrellixApplication: the Qt application object of the player. It keeps exceptions from leaving
// the event loop, lets only touch (and mouse events synthesised from touch) reach the user
// interface on the unit's screen, and turns a close request to the application into a request of
// the quit property
// "/Client/Quit" while that is still false. On shutdown it waits for the thread pools. Main thread.
#pragma once

#include "statemap/base/weakptr.h"

#include <QApplication>

class Property;

class BrellixApplication : public QApplication
{
    Q_OBJECT

public:
    BrellixApplication(int& argc, char** argv);
    // Waits for Qt's global thread pool (its queue dropped) and lets the serial pool finish its
    // queued tasks, then shuts it down.
    ~BrellixApplication() override;

    // The quit property the close handling requests (null: none).
    void setQuitProperty(Property* quit);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    zul::weakptr<Property> m_quit;
    // Real mouse presses are dropped only on the unit's own screen platform.
    const bool m_touchOnly;
};
