#include "app/BrellixApplication.h"

#include "statemap/base/ShutdownWaits.h"

#include "app/SerialThreadPool.h"
#include "statemap/tree/Property.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QDebug>
#include <QMouseEvent>
#include <QThreadPool>

#include <boost/exception/diagnostic_information.hpp>

#include <exception>

BrellixApplication::BrellixApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_touchOnly(platformName() == QLatin1String("eglfs"))
{}

BrellixApplication::~BrellixApplication()
{
    QThreadPool::globalInstance()->clear();
    zul::ShutdownWaits::waitForPool(*QThreadPool::globalInstance(), "A task of the thread pool");
    // Tasks already queued on the serial pool are library saves: they run before the pool goes.
    shutdownSerialThreadPool();
    m_quit.reset();
}

void BrellixApplication::setQuitProperty(Property* quit)
{
    m_quit = quit;
}

bool BrellixApplication::notify(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // On the unit a real mouse is not part of the user interface; on a desktop the mouse
        // stands in for the touch panel and is let through.
        if (m_touchOnly &&
            static_cast<QMouseEvent*>(event)->source() == Qt::MouseEventNotSynthesized) {
            event->setAccepted(false);
            return true;
        }
        break;
    default: break;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qWarning() << "std::exception in BrellixApplication::notify" << e.what();
    } catch (const boost::exception& e) {
        qWarning() << "boost::exception in BrellixApplication::notify"
                   << boost::diagnostic_information(e).c_str();
    } catch (...) {
        qWarning() << "unknown exception in BrellixApplication::notify";
    }
    return true;
}

bool BrellixApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (zul::refptr<Property> quit = m_quit.lock()) {
            zul::refptr<TwoStateTranslator> twoState = quit->translatorAs<TwoStateTranslator>();
            if (twoState && !twoState->state()) {
                event->ignore();
                twoState->setState(true);
                return true;
            }
        }
    }
    return QApplication::event(event);
}
