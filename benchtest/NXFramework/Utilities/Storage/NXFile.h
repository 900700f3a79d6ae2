// File: the framework's file object, a thin class over a C stdio stream: opened by path (or
// folder and name) with access flags, read and written at the current position or at an offset,
// its length read and changed, closed when the last copy sharing the stream closes it. Stream
// failures, and calls on a file that holds no stream, throw the runtime error of the operation; a
// failed open is returned as NX_E_FAIL. Also the path utilities and the file checksum. A file
// object and its copies are used by one thread at a time (they share the stream position).
#pragma once

#include "ObjectBase/Holder.h"
#include "Utilities/Storage/StringT.h"

#include <cstdint>
#include <cstdio>

namespace NX {

class File
{
public:
    enum Flags : uint32_t {
        kRead = 0x10000,
        kWrite = 0x20000,
        kExclusive = 0x40000,
        kCreate = 0x80000,
        kDeleteOnClose = 0x100000
    };

    File();
    // Opens as Open does; the result is not reported (test IsOpen).
    File(const String& folderOrPath, const String& name, uint32_t flags);
    // Shares the other's stream.
    File(const File& other);
    File& operator=(const File&) = delete;
    virtual ~File();

    // 0 open, 1 when a stream was open already, NX_E_FAIL when the file cannot be opened. An empty
    // name makes the first argument the full path; both empty throw "invalid pathname".
    virtual NXRESULT Open(const String& folderOrPath, const String& name, uint32_t flags);
    // Closes the stream when no copy shares it (unlinking a delete-on-close file); 0.
    virtual NXRESULT Close();
    // The bytes read at offset (-1: the current position).
    virtual uint32_t Read(void* buffer, uint32_t length, int64_t offset = -1);
    // The bytes written at offset (-1: the current position); needs the write flag.
    virtual uint32_t Write(const void* data, uint32_t length, int64_t offset = -1);
    // fseek origins; 0, or -1 on failure.
    virtual int Seek(int64_t offset, int origin);

    // The length (low 32 bits); 0 without a stream.
    uint32_t GetEOF() const;
    // Truncates or extends the file; needs the write flag. 0.
    NXRESULT SetEOF(uint32_t length);
    bool IsOpen() const { return bool(mStream); }
    const String& GetName() const { return mName; }
    const String& GetPath() const { return mPath; }
    uint32_t GetFlags() const { return mFlags; }

    // Path utilities.
    static String MakeValidFileName(const String& text);
    static String GetFileName(const String& path);
    static String GetFolder(const String& path);
    static String GetExtension(const String& path);
    static String RemoveExtension(const String& path);
    static String FindFile(const String& path, const StringArray& folders);
    static NXRESULT DeleteFile(const String& path);
    // A folder throws "Domain Error : Not Implemented"; anything else is DeleteFile.
    static NXRESULT Delete(const String& path);
    // Listing a folder is not available: throws "Domain Error : Not Implemented".
    static NXRESULT FindFiles(const String& folder, StringArray& out);
    static bool Exists(const String& path);
    static bool IsDirectory(const String& path);
    static bool IsFile(const String& path);
    // 1 when the path is a folder already; else makes it and every leading part; 0, or NX_E_FAIL
    // when the path is not there afterwards.
    static NXRESULT CreateDirectory(const String& path);
    // The CRC-32 (as zlib computes it) of a file's contents; NX_E_FAIL when it cannot be opened.
    static NXRESULT ComputeFileCRC(const String& path, uint32_t& crc);

private:
    FILE* Stream() const;

    RCPtr<LHolder<FILE*>> mStream;
    String mName;
    String mPath;
    uint32_t mFlags = kRead;
};

} // namespace NX
