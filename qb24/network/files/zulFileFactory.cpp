#include "network/files/zulFileFactory.h"

#include "network/files/zulFileMasterLock.h"
#include "network/files/zulStdFile.h"

#include <sys/stat.h>

zulFileFactory::zulFileFactory(bool caching) : m_caching(caching) {}

zulFileFactory::~zulFileFactory() = default;

zul::refptr<zulFile> zulFileFactory::createFile(const char* path, unsigned flags)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::string key = path ? path : "";
    std::shared_ptr<zulFileMasterLock>& master = m_masterLocks[key];
    if (!master)
        master = std::make_shared<zulFileMasterLock>();
    zul::refptr<zulFile> file(new zulStdFile(key, master->createLock()));
    if (m_caching && (flags & CreateCached))
        return makeCached(file, false);
    return file;
}

bool zulFileFactory::access(const char* path, AccessKind kind)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return false;
    switch (kind) {
    case AccessExists: return true;
    case AccessRead: return (st.st_mode & S_IRUSR) != 0;
    case AccessReadWrite: return (st.st_mode & S_IRUSR) != 0 && (st.st_mode & S_IWUSR) != 0;
    }
    return false;
}

int zulFileFactory::removeFile(const zul::refptr<zulFile>& file)
{
    return file ? file->remove() : -1;
}

zul::refptr<zulFile> zulFileFactory::makeCached(zul::refptr<zulFile> file, bool readThrough)
{
    Q_UNUSED(readThrough);
    // Without a file cache every file is served from its source.
    return file;
}
