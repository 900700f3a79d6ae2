#include "library/LibraryControllerLink.h"

#include "library/CollectionControllerLink.h"

LibraryControllerLink::LibraryControllerLink(LibrarianCollectionController* collection)
    : m_collection(collection ? std::make_shared<CollectionControllerLink>(collection) : nullptr)
{}

LibraryControllerLink::~LibraryControllerLink() = default;

std::shared_ptr<CollectionControllerInterface> LibraryControllerLink::collectionController() const
{
    return m_collection;
}
