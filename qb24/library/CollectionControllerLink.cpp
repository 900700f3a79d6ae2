#include "library/CollectionControllerLink.h"

#include "library/browser/LibrarianCollectionController.h"

#include <QMetaObject>

CollectionControllerLink::CollectionControllerLink(LibrarianCollectionController* controller)
    : m_controller(controller), m_statePath(controller ? controller->getPath() : std::string())
{}

CollectionControllerLink::~CollectionControllerLink() = default;

std::shared_ptr<librarian::TrackCollection> CollectionControllerLink::trackCollection() const
{
    const zul::refptr<LibrarianCollectionController> controller = m_controller.lock();
    return controller ? controller->displayedCollection() : nullptr;
}

void CollectionControllerLink::setCurrentIndex(int index)
{
    const zul::refptr<LibrarianCollectionController> controller = m_controller.lock();
    if (!controller)
        return;
    // The caller does not wait: the row changes when the list's thread comes to it.
    const zul::weakptr<LibrarianCollectionController> weak = m_controller;
    QMetaObject::invokeMethod(
        controller.get(),
        [weak, index] {
            if (const zul::refptr<LibrarianCollectionController> list = weak.lock())
                list->setCurrentIndex(index);
        },
        Qt::QueuedConnection);
}
