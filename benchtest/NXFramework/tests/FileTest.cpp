// The file object over real files in a temporary folder, its path utilities and the file CRC.
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Storage/NXFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace file_test {

using NX::File;
using NX::String;

void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <class Fn>
std::string ThrownText(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(File, OpensByPathOrFolderAndNameAndReadsAtOffsets)
{
    nxtest::TempFolder folder;
    Put(folder.File("b.xml"), "0123456789");
    File file;
    ASSERT_EQ(file.Open(folder.Path().c_str(), "b.xml", File::kRead), NX::NX_OK);
    EXPECT_EQ(file.GetName(), "b.xml");
    EXPECT_EQ(file.GetPath(), folder.File("b.xml").c_str());
    EXPECT_EQ(file.Open(folder.File("other").c_str(), "", File::kRead), 1);
    EXPECT_EQ(file.GetEOF(), 10u);

    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(file.Read(buffer, 3, 0), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(file.Read(buffer, 16, 8), 2u);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.Seek(-3, SEEK_END), 0);
    EXPECT_EQ(file.Read(buffer, 16), 3u);
    EXPECT_EQ(file.Close(), NX::NX_OK);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetEOF(), 0u);

    File byPath(folder.File("b.xml").c_str(), "", File::kRead);
    EXPECT_TRUE(byPath.IsOpen());
    EXPECT_TRUE(byPath.GetName().IsEmpty());
    File missing(folder.File("none").c_str(), "", File::kRead);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Open(folder.File("none").c_str(), "", File::kRead), NX::NX_E_FAIL);
}

TEST(File, FailuresThrowTheirRuntimeErrors)
{
    nxtest::TempFolder folder;
    Put(folder.File("r.bin"), "abc");
    File readOnly(folder.File("r.bin").c_str(), "", File::kRead);
    File closed;
    const std::string unit = " :  : Utilities/Storage/NXFile : Line ";
    char buffer[4];
    struct Case
    {
        std::function<void()> call;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[&] { File().Open("", "", File::kRead); }, "invalid pathname" + unit + "318"},
        {[&] { readOnly.Write("x", 1); }, "file is read only" + unit + "598"},
        {[&] { readOnly.SetEOF(1); }, "file is read only" + unit + "156"},
        {[&] { readOnly.Read(buffer, 1, -5); }, "lseek" + unit + "482"},
        // A closed file has no stream: each call fails as its stream would.
        {[&] { closed.Read(buffer, 1); }, "read" + unit + "499"},
        {[&] {
             File w;
             w.Open(folder.File("w.bin").c_str(), "", File::kWrite | File::kCreate);
             w.Close();
             w.Write("x", 1);
         },
         "write" + unit + "643"},
        {[&] {
             File w(folder.File("w.bin").c_str(), "", File::kWrite);
             w.Close();
             w.SetEOF(0);
         },
         "ftruncate" + unit + "292"},
        {[&] { File::Delete(folder.Path().c_str()); },
         "Domain Error : Not Implemented" + unit + "1226"},
    };
    for (const Case& c : cases) {
        const std::string expected =
            c.text.rfind("Domain", 0) == 0 ? c.text : "Runtime Error : " + c.text;
        EXPECT_EQ(ThrownText(c.call), expected);
    }
}

TEST(File, WritesGrowAndShrinkTheFileAndSharedStreamsCloseLast)
{
    nxtest::TempFolder folder;
    const std::string path = folder.File("w.bin");
    File writer(path.c_str(), "", File::kWrite | File::kCreate | File::kDeleteOnClose);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.Write("hello", 5), 5u);
    EXPECT_EQ(writer.Write("J", 1, 0), 1u);
    EXPECT_EQ(writer.GetEOF(), 5u);
    EXPECT_EQ(writer.SetEOF(2), NX::NX_OK);
    EXPECT_EQ(writer.GetEOF(), 2u);
    char buffer[8] = {};
    EXPECT_EQ(writer.Read(buffer, 8, 0), 2u);
    EXPECT_EQ(std::string(buffer, 2), "Je");

    {
        File copy(writer);
        EXPECT_EQ(writer.Close(), NX::NX_OK);
        EXPECT_TRUE(writer.IsOpen());
        EXPECT_TRUE(File::IsFile(path.c_str()));
        // Copies share one position.
        EXPECT_EQ(copy.Seek(0, SEEK_SET), 0);
        EXPECT_EQ(copy.Read(buffer, 1), 1u);
        EXPECT_EQ(writer.Read(buffer, 1), 1u);
        EXPECT_EQ(buffer[0], 'e');
    }
    EXPECT_EQ(writer.Close(), NX::NX_OK);
    EXPECT_FALSE(File::Exists(path.c_str()));

    File exclusive(folder.File("x").c_str(), "", File::kWrite | File::kCreate | File::kExclusive);
    EXPECT_TRUE(exclusive.IsOpen());
    File again;
    EXPECT_EQ(
        again.Open(folder.File("x").c_str(), "", File::kWrite | File::kCreate | File::kExclusive),
        NX::NX_E_FAIL);
}

TEST(File, PathUtilities)
{
    struct Case
    {
        String (*fn)(const String&);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {File::MakeValidFileName, "a/b:c", "a_b_c"},
        {File::MakeValidFileName, "\\*?\"<>|&;,^()x", "_____________x"},
        {File::GetFileName, "dir/", "dir/"},
        {File::GetFileName, "a/b\\c.txt", "c.txt"},
        {File::GetFileName, "plain", "plain"},
        {File::GetFolder, "a/b/c", "a/b"},
        {File::GetFolder, "a\\b", "a\\b"},
        {File::GetExtension, "x.tar.gz", "gz"},
        {File::GetExtension, "noext", "noext"},
        {File::GetExtension, "dot.", "dot."},
        {File::RemoveExtension, ".profile", ".profile"},
        {File::RemoveExtension, "a.b.c", "a.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST(File, FolderQueriesFindAndDelete)
{
    nxtest::TempFolder folder;
    const std::string nested = folder.File("p/q/r");
    EXPECT_EQ(File::CreateDirectory(nested.c_str()), NX::NX_OK);
    EXPECT_EQ(File::CreateDirectory(nested.c_str()), 1);
    EXPECT_TRUE(File::IsDirectory(nested.c_str()));
    Put(folder.File("file"), "x");
    EXPECT_EQ(File::CreateDirectory(folder.File("file/sub").c_str()), NX::NX_E_FAIL);

    Put(nested + "/found.txt", "1");
    NX::StringArray folders;
    folders.InsertAt(0, folder.Path().c_str());
    folders.InsertAt(1, nested.c_str());
    EXPECT_EQ(File::FindFile("elsewhere/found.txt", folders), (nested + "/found.txt").c_str());
    EXPECT_TRUE(File::FindFile("nothing.txt", folders).IsEmpty());

    EXPECT_EQ(File::DeleteFile(nested.c_str()), NX::NX_E_FAIL);
    EXPECT_EQ(File::Delete((nested + "/found.txt").c_str()), NX::NX_OK);
    EXPECT_FALSE(File::Exists((nested + "/found.txt").c_str()));
}

TEST(File, CrcMatchesZlibOverWholeAndPartialBlocks)
{
    nxtest::TempFolder folder;
    for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(4097), size_t(10000)}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        const std::string path = folder.File("crc" + std::to_string(size));
        Put(path, bytes);
        uint32_t crc = 1;
        ASSERT_EQ(File::ComputeFileCRC(path.c_str(), crc), NX::NX_OK);
        const uLong expected =
            crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size));
        EXPECT_EQ(crc, static_cast<uint32_t>(expected)) << size;
    }
    nxtest::AssertionCapture assertions;
    uint32_t crc = 0;
    EXPECT_EQ(File::ComputeFileCRC(folder.File("missing").c_str(), crc), NX::NX_E_FAIL);
    EXPECT_TRUE(assertions.Contains("NXFile", 1270));
}

} // namespace file_test
