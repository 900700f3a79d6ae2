#include "app/DirectoryContentHandle.h"

#include <QDirIterator>

namespace zulUtils {
namespace file {

namespace detail {

DirectoryContentHandleImpl::DirectoryContentHandleImpl(const QDir& directory, QDir::Filters filter)
    : m_directory(directory)
{
    m_directory.setFilter(filter);
    m_iterator = std::make_unique<QDirIterator>(m_directory, QDirIterator::NoIteratorFlags);
}

DirectoryContentHandleImpl::~DirectoryContentHandleImpl()
{
    m_iterator.reset();
}

bool DirectoryContentHandleImpl::hasMore() const
{
    return m_iterator->hasNext();
}

QStringList DirectoryContentHandleImpl::nextBatch(unsigned maximum)
{
    QStringList names;
    while (unsigned(names.size()) < maximum && m_iterator->hasNext()) {
        m_iterator->next();
        names.append(m_iterator->fileName());
    }
    return names;
}

} // namespace detail

std::unique_ptr<DirectoryContentHandle> openDirectoryContent(const QDir& directory,
                                                             QDir::Filters filter)
{
    return std::make_unique<detail::DirectoryContentHandleImpl>(directory, filter);
}

} // namespace file
} // namespace zulUtils
