// zulUtils::file::DirectoryContentHandle: the entries of one directory read in batches of names,
// so that a long listing can be sent in pieces and resumed where it stopped (the file sharing
// between units sends sub-folders and files of a remote directory in batches of 100). Entries come
// in the order the toolkit's directory iterator gives them (nothing sorts them); the listing is
// not recursive and follows no links. One handle is used by one thread at a time.
#pragma once

#include <QDir>
#include <QStringList>

#include <memory>

class QDirIterator;

namespace zulUtils {
namespace file {

class DirectoryContentHandle
{
public:
    virtual ~DirectoryContentHandle() = default;
    // Whether another entry follows.
    virtual bool hasMore() const = 0;
    // Up to `maximum` entry names (names only, no path), continuing after the last batch; empty
    // for 0 and at the end.
    virtual QStringList nextBatch(unsigned maximum) = 0;
};

namespace detail {

class DirectoryContentHandleImpl : public DirectoryContentHandle
{
public:
    DirectoryContentHandleImpl(const QDir& directory, QDir::Filters filter);
    ~DirectoryContentHandleImpl() override;

    bool hasMore() const override;
    QStringList nextBatch(unsigned maximum) override;

private:
    QDir m_directory;
    std::unique_ptr<QDirIterator> m_iterator;
};

} // namespace detail

// A handle over a copy of `directory` with `filter` applied, owned by the caller.
std::unique_ptr<DirectoryContentHandle> openDirectoryContent(const QDir& directory,
                                                             QDir::Filters filter);

} // namespace file
} // namespace zulUtils
