#include "network/files/zulFile.h"

zulFile::~zulFile() = default;

std::string zulFile::fileName(const zul::weakptr<zulFile>& file)
{
    const zul::refptr<zulFile> f = file.lock();
    if (!f)
        return std::string();
    const std::string path = f->path();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
