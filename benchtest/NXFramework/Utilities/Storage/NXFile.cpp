#include "Utilities/Storage/NXFile.h"

#include "Include/Assert.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace NX {

static const char* const kFileUnit = "Utilities/Storage/NXFile";

File::File() = default;

File::File(const String& folderOrPath, const String& name, uint32_t flags) : mFlags(flags)
{
    Open(folderOrPath, name, flags);
}

File::File(const File& other)
    : mStream(other.mStream), mName(other.mName), mPath(other.mPath), mFlags(other.mFlags)
{}

File::~File()
{
    Close();
}

FILE* File::Stream() const
{
    return mStream ? mStream->Get() : nullptr;
}

NXRESULT File::Open(const String& folderOrPath, const String& name, uint32_t flags)
{
    if (mStream)
        return 1;
    if (name.IsEmpty()) {
        if (folderOrPath.IsEmpty())
            ThrowException<std::runtime_error>("invalid pathname", kFileUnit, 318);
        mPath = folderOrPath;
    } else {
        mName = name;
        mPath = folderOrPath + String("/") + name;
    }
    mFlags = flags;
    int openFlags = (flags & kWrite) ? O_RDWR : O_RDONLY;
    if (flags & kCreate) {
        openFlags |= O_CREAT;
        if (flags & kExclusive)
            openFlags |= O_EXCL;
    }
    const int descriptor = open(mPath.GetString(), openFlags | O_CLOEXEC, 0664);
    if (descriptor < 0)
        return NX_E_FAIL;
    char mode[4] = {(flags & kWrite) ? 'w' : 'r', 0, 0, 0};
    if (flags & kCreate)
        mode[1] = '+';
    FILE* stream = fdopen(descriptor, mode);
    if (!stream) {
        close(descriptor);
        return NX_E_FAIL;
    }
    mStream = new LHolder<FILE*>(stream);
    return NX_OK;
}

NXRESULT File::Close()
{
    if (mStream && mStream->GetRefCount() == 1) {
        fclose(mStream->Get());
        if (mFlags & kDeleteOnClose)
            unlink(mPath.GetString());
        mStream = nullptr;
    }
    return NX_OK;
}

uint32_t File::Read(void* buffer, uint32_t length, int64_t offset)
{
    FILE* stream = Stream();
    if (!stream)
        ThrowException<std::runtime_error>("read", kFileUnit, 499);
    if (offset != -1 && fseeko(stream, offset, SEEK_SET) != 0)
        ThrowException<std::runtime_error>("lseek", kFileUnit, 482);
    const size_t count = fread(buffer, 1, length, stream);
    if (ferror(stream)) {
        clearerr(stream);
        ThrowException<std::runtime_error>("read", kFileUnit, 499);
    }
    return static_cast<uint32_t>(count);
}

uint32_t File::Write(const void* data, uint32_t length, int64_t offset)
{
    if (!(mFlags & kWrite))
        ThrowException<std::runtime_error>("file is read only", kFileUnit, 598);
    FILE* stream = Stream();
    if (!stream)
        ThrowException<std::runtime_error>("write", kFileUnit, 643);
    if (offset != -1 && fseeko(stream, offset, SEEK_SET) != 0)
        ThrowException<std::runtime_error>("lseek", kFileUnit, 622);
    const size_t count = fwrite(data, 1, length, stream);
    if (ferror(stream)) {
        clearerr(stream);
        ThrowException<std::runtime_error>("write", kFileUnit, 643);
    }
    return static_cast<uint32_t>(count);
}

int File::Seek(int64_t offset, int origin)
{
    FILE* stream = Stream();
    if (!stream)
        ThrowException<std::runtime_error>("lseek", kFileUnit, 482);
    return fseeko(stream, offset, origin) == 0 ? 0 : -1;
}

uint32_t File::GetEOF() const
{
    FILE* stream = Stream();
    if (!stream)
        return 0;
    fflush(stream);
    struct stat64 status;
    if (fstat64(fileno(stream), &status) != 0)
        ThrowException<std::runtime_error>("GetEOF", kFileUnit, 144);
    return static_cast<uint32_t>(status.st_size);
}

NXRESULT File::SetEOF(uint32_t length)
{
    if (!(mFlags & kWrite))
        ThrowException<std::runtime_error>("file is read only", kFileUnit, 156);
    FILE* stream = Stream();
    if (!stream)
        ThrowException<std::runtime_error>("ftruncate", kFileUnit, 292);
    fflush(stream);
    if (ftruncate64(fileno(stream), length) != 0)
        ThrowException<std::runtime_error>("ftruncate", kFileUnit, 292);
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Path utilities

String File::MakeValidFileName(const String& text)
{
    String result(text);
    result.ReplaceChars("\\/:*?\"<>|&;,^()", '_');
    return result;
}

String File::GetFileName(const String& path)
{
    const int slash = path.ReverseFind('/');
    const int backslash = path.ReverseFind('\\');
    const int last = slash > backslash ? slash : backslash;
    if (last < 0 || last == static_cast<int>(path.GetLength()) - 1)
        return path;
    return path.Mid(last + 1);
}

String File::GetFolder(const String& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(0, slash);
}

String File::GetExtension(const String& path)
{
    const int dot = path.ReverseFind('.');
    if (dot < 0 || dot == static_cast<int>(path.GetLength()) - 1)
        return path;
    return path.Mid(dot + 1);
}

String File::RemoveExtension(const String& path)
{
    const int dot = path.ReverseFind('.');
    if (dot <= 0)
        return path;
    return path.Mid(0, dot);
}

bool File::Exists(const String& path)
{
    struct stat64 status;
    return stat64(path.GetString(), &status) == 0;
}

bool File::IsDirectory(const String& path)
{
    struct stat64 status;
    return stat64(path.GetString(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool File::IsFile(const String& path)
{
    struct stat64 status;
    return stat64(path.GetString(), &status) == 0 && S_ISREG(status.st_mode);
}

String File::FindFile(const String& path, const StringArray& folders)
{
    if (IsFile(path))
        return path;
    const String name = GetFileName(path);
    for (int i = 0; i < folders.GetCount(); ++i) {
        const String candidate = folders[i] + String("/") + name;
        if (IsFile(candidate))
            return candidate;
    }
    return String();
}

NXRESULT File::DeleteFile(const String& path)
{
    if (!IsFile(path))
        return NX_E_FAIL;
    return remove(path.GetString()) == 0 ? NX_OK : NX_E_FAIL;
}

NXRESULT File::Delete(const String& path)
{
    if (IsDirectory(path))
        ThrowException<std::domain_error>("Not Implemented", kFileUnit, 1226);
    return DeleteFile(path);
}

NXRESULT File::FindFiles(const String&, StringArray&)
{
    ThrowException<std::domain_error>("Not Implemented", kFileUnit, 1120);
}

NXRESULT File::CreateDirectory(const String& path)
{
    if (IsDirectory(path))
        return 1;
    mkdir(path.GetString(), 0777);
    const char* text = path.GetString();
    for (uint32_t i = 1; i < path.GetLength(); ++i)
        if (text[i] == '/' || text[i] == '\\')
            mkdir(path.Mid(0, static_cast<int>(i)).GetString(), 0777);
    mkdir(path.GetString(), 0777);
    return access(path.GetString(), F_OK) == 0 ? NX_OK : NX_E_FAIL;
}

NXRESULT File::ComputeFileCRC(const String& path, uint32_t& crc)
{
    File file;
    if (file.Open(path, String(), kRead) != NX_OK) {
        ReportAssertion(kFileUnit, 1270);
        return NX_E_FAIL;
    }
    unsigned char block[4096];
    uLong value = crc32(0L, Z_NULL, 0);
    for (;;) {
        const uint32_t count = file.Read(block, sizeof block);
        value = crc32(value, block, count);
        if (count < sizeof block)
            break;
    }
    crc = static_cast<uint32_t>(value);
    file.Close();
    return NX_OK;
}

} // namespace NX
