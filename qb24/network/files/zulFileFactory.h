// zulFileFactory: creates zulFile handles by path and keeps one master lock per path, so that
// every handle of a path (and its clones) shares one lock arbitration. This factory serves local
// files; the network factory derives from it. Always owned by a std::shared_ptr (created with
// std::make_shared). Any thread: the factory's mutex guards its table of master locks.
#pragma once

#include "network/files/zulFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class zulFileMasterLock;

class zulFileFactory : public std::enable_shared_from_this<zulFileFactory>
{
public:
    enum AccessKind { AccessExists = 0, AccessRead = 1, AccessReadWrite = 2 };
    // Flag of createFile: hand the file to the file cache when caching is on.
    static constexpr unsigned CreateCached = 0x01;

    // caching: whether files created with CreateCached go through the file cache. No file cache
    // is built into this program yet, so such files are served directly.
    explicit zulFileFactory(bool caching = false);
    virtual ~zulFileFactory();

    zulFileFactory(const zulFileFactory&) = delete;
    zulFileFactory& operator=(const zulFileFactory&) = delete;

    // A new, closed handle for path (UTF-8). Never null for a local path: a missing file yields a
    // handle whose open fails.
    virtual zul::refptr<zulFile> createFile(const char* path, unsigned flags = 0);
    // stat of the path: exists; the owner-read bit; both the owner-read and owner-write bits.
    // False when stat fails and for any other kind.
    virtual bool access(const char* path, AccessKind kind);
    // The file's remove(): 0 on success, -1 on failure (also for a null file).
    virtual int removeFile(const zul::refptr<zulFile>& file);

    // The file as the file cache serves it; the file itself while caching is off.
    zul::refptr<zulFile> makeCached(zul::refptr<zulFile> file, bool readThrough);

private:
    const bool m_caching;
    std::mutex m_mutex;
    // One master per path, added on the first createFile of the path and kept while the factory
    // lives.
    std::map<std::string, std::shared_ptr<zulFileMasterLock>> m_masterLocks;
};
