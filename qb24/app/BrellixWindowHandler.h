// BrellixWindowHandler: the records of the extra windows the script root places beside or on the
// main screen. Deletes its handles when it goes. GUI thread.
#pragma once

#include <QList>
#include <QObject>

class BrellixWindowHandlerHandle;
class QScreen;
class QWindow;

class BrellixWindowHandler : public QObject
{
    Q_OBJECT

public:
    enum BrellixWindowLocation {
        LocationMainScreen = 0,
        LocationLeftOfMainScreen = 1,
        LocationRightOfMainScreen = 2,
    };
    Q_ENUM(BrellixWindowLocation)

    explicit BrellixWindowHandler(QObject* parent = nullptr);
    ~BrellixWindowHandler() override;

    // Adds a handle for the window (owned by the handler) and returns it.
    BrellixWindowHandlerHandle* addHandle(QScreen* screen, QWindow* window, int location,
                                          int visibility);
    const QList<BrellixWindowHandlerHandle*>& handles() const { return m_handles; }

private:
    QList<BrellixWindowHandlerHandle*> m_handles;
};
