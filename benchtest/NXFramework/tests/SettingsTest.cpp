// The property-list node tree (reader, writer, path lookup, shared nodes) and the settings files
// kept through it, as real files in a temporary folder.
#include "Settings/IniFileManager.h"
#include "Settings/IniFileManagerProxy.h"
#include "Settings/XNode.h"
#include "Utilities/Storage/NXFile.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace settings_test {

using NX::XNode;

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string Fragment(const XNode* node, uint16_t options = 0)
{
    size_t length = 0;
    char* text = XNode::WriteToMemory(node, length, options);
    std::string result(text, length);
    std::free(text);
    return result;
}

// The document as a settings file holds it (volatile nodes left out).
std::string Document(const XNode* node)
{
    XNode::OutputBuffer out(XNode::kDocument, nullptr, 0);
    EXPECT_EQ(XNode::Write(node, out), 0);
    return std::string(out.data ? out.data : "", out.GetLength());
}

// Reads text, expecting an error: the line the reader printed on stderr.
std::string ReadError(const std::string& text, const char* name, XNode* errorNode = nullptr)
{
    testing::internal::CaptureStderr();
    XNode* root = XNode::Read(text.data(), text.size(), name, errorNode);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(root, nullptr);
    delete root;
    return printed;
}

TEST(XNode, DictionaryReadsAloneOrInsidePlistAndWritesAsADocument)
{
    for (const char* text : {"<dict><key>a</key><string>x</string></dict>",
                             "<plist version=\"1.0\"><dict><key>a</key><string>x</string></dict>"
                             "</plist>"}) {
        SCOPED_TRACE(text);
        XNode* root = XNode::Read(text, 0, "test");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetType(), XNode::TypeDictionary);
        ASSERT_EQ(root->Count(), 1);
        EXPECT_STREQ(root->At(0)->GetKey(), "a");
        EXPECT_STREQ(root->At(0)->Text(), "x");
        EXPECT_FALSE(root->IsDirty());
        EXPECT_EQ(Document(root), std::string(kHeader) +
                                      "<dict>\n\t<key>a</key><string>x</string>\n</dict>\n"
                                      "</plist>\n");
        delete root;
    }
}

TEST(XNode, ValuesOfEveryTypeRoundTrip)
{
    const char* text =
        "<dict><key>s</key><string>a&quot;&amp;&apos;&lt;&gt;b</string>"
        "<key>i</key><integer>0x1F</integer>"
        "<key>o</key><integer>010</integer>"
        "<key>r</key><real>0.5</real>"
        "<key>t</key><TRUE/><key>f</key><false/>"
        "<key>d</key><data>AB&lt;CD</data>"
        "<key>e</key><dict/><key>l</key><array><string>1</string><integer>2</integer>"
        "</array></dict>";
    XNode* root = XNode::Read(text, 0, "types");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Find("s")->Text(), "a\"&'<>b");
    EXPECT_EQ(root->Find("i")->GetInteger(), 31);
    EXPECT_EQ(root->Find("o")->GetInteger(), 8);
    EXPECT_FLOAT_EQ(root->Find("r")->GetReal(), 0.5f);
    EXPECT_TRUE(root->Find("t")->GetBool());
    EXPECT_EQ(root->Find("f")->GetType(), XNode::TypeBoolean);
    EXPECT_FALSE(root->Find("f")->GetBool());
    // Data keeps its raw text; split around the entity, the pieces are joined.
    EXPECT_STREQ(root->Find("d")->Text(), "AB<CD");
    EXPECT_EQ(root->Find("e")->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root->Find("l[1]")->GetInteger(), 2);

    const std::string written = Fragment(root);
    EXPECT_NE(written.find("<string>a&quot;&amp;&apos;&lt;&gt;b</string>"), std::string::npos);
    EXPECT_NE(written.find("<real>0.500000</real>"), std::string::npos);
    // Data text is escaped like strings, so it reads back.
    EXPECT_NE(written.find("<data>AB&lt;CD</data>"), std::string::npos);
    EXPECT_NE(written.find("\t<key>e</key><dict/>\n"), std::string::npos);
    EXPECT_NE(written.find("\t\t<string>1</string>\n\t\t<integer>2</integer>\n\t</array>\n"),
              std::string::npos);

    XNode* copy = root->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->Find("s")->Text(), "a\"&'<>b");
    EXPECT_EQ(Fragment(copy), Fragment(root));
    delete copy;
    delete root;
}

TEST(XNode, KeysSplitByTheParserAreJoinedAndMatchIgnoringLetterCase)
{
    XNode* root =
        XNode::Read("<dict><key>Mixed&amp;Case</key><integer>1</integer>"
                    "<key>[x</key><integer>2</integer><key>{x</key><integer>3</integer></dict>",
                    0, "keys");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->FindChild("mixed&case"), nullptr);
    EXPECT_EQ(root->FindChild("MIXED&CASE")->GetInteger(), 1);
    // Only letters fold: "[" and "{" differ in the same bit but are different keys.
    EXPECT_EQ(root->FindChild("[x")->GetInteger(), 2);
    EXPECT_EQ(root->FindChild("{X")->GetInteger(), 3);
    EXPECT_EQ(XNode::HashKey("Ab", 2), XNode::HashKey("aB", 2));
    EXPECT_NE(XNode::HashKey("[", 1), XNode::HashKey("{", 1));
    delete root;
}

TEST(XNode, PathLookupCreatesDictionariesAndArrayEntries)
{
    NX::XNodeRef holder;
    XNode* made = holder.Make("list[2]");
    ASSERT_NE(made, nullptr);
    XNode* list = holder->Find("LIST");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), XNode::TypeArray);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->At(2), made);
    EXPECT_EQ(made->GetType(), XNode::TypeDictionary);

    XNode* deep = holder->Make("a.b.c");
    deep->SetInteger(5);
    EXPECT_EQ(holder->Find("a.b.c")->GetInteger(), 5);
    EXPECT_EQ(holder->Find("a.x"), nullptr);
    EXPECT_EQ(holder->Find(""), holder.Get());
    EXPECT_TRUE(holder->IsDirty());
    EXPECT_TRUE(holder->Find("a")->IsDirty());

    XNode* hidden = holder->MakeVolatile("a.tmp");
    hidden->SetInteger(1);
    EXPECT_TRUE(hidden->IsVolatile());
    EXPECT_EQ(Document(holder.Get()).find("tmp"), std::string::npos);
    EXPECT_NE(Fragment(holder.Get()).find("<key>tmp</key>"), std::string::npos);

    EXPECT_EQ(holder->Find("a.b", XNode::kRemove), nullptr);
    EXPECT_EQ(holder->Find("a.b.c"), nullptr);
    EXPECT_NE(holder->Find("a.tmp"), nullptr);
}

TEST(XNode, SharedNodesCountTheirHoldersAndChangesMarkEveryContainer)
{
    XNode* a = new XNode(nullptr, XNode::TypeArray);
    XNode* b = new XNode(nullptr, XNode::TypeDictionary);
    XNode* shared = XNode::NewInteger(1);
    shared->SetKey("k");
    a->Append(shared);
    b->Append(shared);
    a->Append(shared);
    EXPECT_EQ(shared->GetRefCount(), 3u);
    EXPECT_EQ(shared->GetParentCount(), 3);
    a->ClearDirty();
    b->ClearDirty();
    shared->SetInteger(2);
    EXPECT_TRUE(a->IsDirty());
    EXPECT_TRUE(b->IsDirty());

    XNode* by = XNode::NewString("new");
    shared->Replace(by);
    EXPECT_EQ(a->At(0), by);
    EXPECT_EQ(a->At(1), by);
    EXPECT_STREQ(b->FindChild("K")->Text(), "new");
    EXPECT_EQ(by->GetRefCount(), 3u);

    // Writing an integer into a container drops its children (and their references).
    a->SetInteger(7);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(by->GetRefCount(), 1u);
    delete a;
    delete b;
}

TEST(XNode, MergeTakesOverKeysAndMergesDictionaries)
{
    XNode* into = XNode::Read("<dict><key>keep</key><integer>1</integer><key>sub</key>"
                              "<dict><key>x</key><integer>1</integer></dict>"
                              "<key>swap</key><string>old</string></dict>",
                              0, "into");
    XNode* from = XNode::Read("<dict><key>sub</key><dict><key>y</key><integer>2</integer></dict>"
                              "<key>swap</key><integer>9</integer><key>added</key><true/></dict>",
                              0, "from");
    ASSERT_TRUE(into && from);
    into->Merge(from);
    EXPECT_EQ(into->Find("keep")->GetInteger(), 1);
    EXPECT_EQ(into->Find("sub.x")->GetInteger(), 1);
    EXPECT_EQ(into->Find("sub.y")->GetInteger(), 2);
    EXPECT_EQ(into->Find("swap")->GetInteger(), 9);
    EXPECT_TRUE(into->Find("added")->GetBool());
    delete from;
    EXPECT_EQ(into->Find("swap")->GetInteger(), 9);
    int nodes = 0;
    EXPECT_GT(into->FootPrint(nodes), 0u);
    EXPECT_EQ(nodes, 7);
    delete into;
}

TEST(XNode, UnknownElementLeavesAnUntypedNodeWrittenAsIndentationOnly)
{
    XNode* root = XNode::Read("<dict><key>a</key><odd/></dict>", 0, "odd");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(root->At(0)->GetType(), XNode::TypeNone);
    EXPECT_STREQ(root->At(0)->GetKey(), "a");
    EXPECT_EQ(Fragment(root), "<dict>\n\t</dict>\n");
    delete root;
    // A value element after the unknown one still belongs to the pending key.
    root = XNode::Read("<dict><key>a</key><odd/><integer>1</integer></dict>", 0, "odd");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Find("a")->GetInteger(), 1);
    delete root;
}

TEST(XNode, ReaderErrorsPrintOneLineAndFillTheErrorNode)
{
    XNode errorNode;
    const std::string printed =
        ReadError("<dict>\n<key>a</key>\n<string>x</dict>", "bad.ini", &errorNode);
    EXPECT_EQ(printed, "bad.ini:3: mismatched tag\n");
    EXPECT_STREQ(errorNode.Text(), "XML Load Error \"mismatched tag\" line 3");

    EXPECT_EQ(ReadError("", nullptr), "XML Load Error:1: no element found\n");

    std::string deep;
    for (int i = 0; i < 64; ++i)
        deep += "<dict><key>k</key>";
    EXPECT_EQ(ReadError(deep, "deep"), "deep:1: document nested deeper than 64 levels\n");
    std::string allowed;
    for (int i = 0; i < 63; ++i)
        allowed += "<dict><key>k</key>";
    allowed += "<integer>1</integer>";
    for (int i = 0; i < 63; ++i)
        allowed += "</dict>";
    XNode* root = XNode::Read(allowed.c_str(), 0, "allowed");
    EXPECT_NE(root, nullptr);
    delete root;

    nxtest::TempFolder folder;
    const std::string big = folder.File("big.ini");
    WriteWhole(big, "<dict><key>k</key><string>x</string></dict>");
    ASSERT_EQ(::truncate(big.c_str(), XNode::kMaxDocumentSize + 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(XNode::ReadFile(big.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), big + ":0: document larger than 16 MB\n");
    EXPECT_EQ(XNode::ReadFile(folder.File("missing.ini").c_str()), nullptr);
}

TEST(XNode, LongTextIsWrittenWhole)
{
    const std::string text(40000, 'q');
    XNode* node = XNode::NewString((text + "&").c_str());
    node->SetKey((std::string(20000, 'k')).c_str());
    const std::string written = Fragment(node);
    EXPECT_EQ(written,
              "<key>" + std::string(20000, 'k') + "</key><string>" + text + "&amp;</string>\n");
    XNode* back = XNode::Read(("<dict>" + written + "</dict>").c_str(), 0, "long");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->At(0)->TextLength(), text.size() + 1);
    delete back;
    delete node;
}

TEST(XNode, FixedBufferKeepsWhatFits)
{
    XNode* node = XNode::NewInteger(12345);
    char buffer[12];
    XNode::WriteToBuffer(node, buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "<integer>12");
    delete node;
}

TEST(XNode, FileWriteFailureReportsTheErrorAndKeepsTheOldFile)
{
    nxtest::TempFolder folder;
    XNode* root = XNode::Read("<dict><key>a</key><integer>1</integer></dict>", 0, "w");
    const std::string path = folder.File("kept.ini");
    ASSERT_EQ(XNode::WriteFile(root, path.c_str(), 0), 0);
    const std::string before = ReadWhole(path);
    EXPECT_EQ(before.rfind(kHeader, 0), 0u);

    // A regular file where the folder should be.
    WriteWhole(folder.File("plain"), "x");
    EXPECT_EQ(XNode::WriteFile(root, folder.File("plain/kept.ini").c_str(), 0), ENOTDIR);
    // A device that is full: the error surfaces instead of a silent short file.
    EXPECT_EQ(XNode::WriteFile(root, "/dev/full", 0), ENOSPC);
    EXPECT_EQ(ReadWhole(path), before);
    delete root;
}

// ---------------------------------------------------------------------------------------------
// Settings files

class IniFiles : public testing::Test
{
protected:
    nxtest::TempFolder folder;
    NX::RCPtr<NX::LIniFileManager> manager{new NX::LIniFileManager};
    NX::IIniFileManager& ini() { return *manager; }
};

TEST_F(IniFiles, NewUserFileHoldsTheSectionAsTheTenLineDocument)
{
    const std::string path = folder.File("UserSettings.ini");
    NX::IIniFileManager::Handle handle = nullptr;
    ASSERT_EQ(ini().Initialize("bench"), 0);
    ASSERT_EQ(ini().Open(path.c_str(), "1.0.0", "Bench & <Test>", handle), 0);
    ASSERT_NE(handle, nullptr);
    int32_t skin = -5;
    EXPECT_EQ(ini().GetInt(handle, "CurrentSkinIndex", 0, skin), 0);
    EXPECT_EQ(skin, 0);
    // Nothing is written before the first change.
    EXPECT_EQ(ini().Save(handle), 0);
    EXPECT_FALSE(NX::File::Exists(path.c_str()));
    EXPECT_EQ(ini().SetInt(handle, "CurrentSkinIndex", 0), 0);
    EXPECT_EQ(ini().CloseAll(), 0);
    EXPECT_EQ(ReadWhole(path), std::string(kHeader) +
                                   "<dict>\n"
                                   "\t<key>Application</key><string>Bench &amp; &lt;Test&gt;"
                                   "</string>\n"
                                   "\t<key>1_0_0</key><dict>\n"
                                   "\t\t<key>CurrentSkinIndex</key><integer>0</integer>\n"
                                   "\t</dict>\n"
                                   "</dict>\n"
                                   "</plist>\n");
    EXPECT_EQ(ini().Save(handle), -3);

    // Read back through a new manager, section written either way.
    NX::RCPtr<NX::LIniFileManager> again(new NX::LIniFileManager);
    ASSERT_EQ(again->Open(path.c_str(), "1_0_0", "other", handle), 0);
    EXPECT_EQ(again->SetInt(handle, "currentskinindex", 2), 0);
    EXPECT_EQ(again->Close(handle, true), 0);
    EXPECT_NE(ReadWhole(path).find("<key>CurrentSkinIndex</key><integer>2</integer>"),
              std::string::npos);
    EXPECT_NE(ReadWhole(path).find("Bench &amp; &lt;Test&gt;"), std::string::npos);
}

TEST_F(IniFiles, SamePathOpensOnceAndUnknownHandlesAreRefused)
{
    const std::string path = folder.File("a.ini");
    NX::IIniFileManager::Handle first = nullptr, second = nullptr;
    ASSERT_EQ(ini().Open(path.c_str(), "s", "app", first), 0);
    EXPECT_EQ(ini().Open(path.c_str(), "other", "app", second), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(ini().Close(first, false), 0);
    int32_t value = 0;
    NX::String text;
    EXPECT_EQ(ini().Close(second, false), -3);
    EXPECT_EQ(ini().GetInt(second, "k", 4, value), -3);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(ini().GetString(second, "k", "d", text), -3);
    EXPECT_EQ(ini().KeyExists(second, ""), 0);
    EXPECT_EQ(ini().SetInt(nullptr, "k", 1), -3);
    EXPECT_EQ(ini().RemoveArrayItem(second, "k", 0), -3);
}

TEST_F(IniFiles, ValuesByTypeAndArrays)
{
    const std::string path = folder.File("values.ini");
    WriteWhole(path, "<plist><dict><key>S</key><dict>"
                     "<key>real</key><real>2.75</real><key>neg</key><real>-2.75</real>"
                     "<key>text</key><string>abc</string><key>yes</key><true/>"
                     "<key>nested</key><dict><key>x</key><integer>1</integer></dict>"
                     "</dict></dict></plist>");
    NX::IIniFileManager::Handle h = nullptr;
    ASSERT_EQ(ini().Open(path.c_str(), "S", "app", h), 0);
    struct IntCase
    {
        const char* key;
        int32_t expected;
    };
    for (const IntCase& c : {IntCase{"real", 2}, IntCase{"neg", -2}, IntCase{"text", 0},
                             IntCase{"yes", 1}, IntCase{"missing", 77}, IntCase{"nested.x", 1}}) {
        int32_t value = -1;
        EXPECT_EQ(ini().GetInt(h, c.key, 77, value), 0) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    NX::String text;
    EXPECT_EQ(ini().GetString(h, "text", "d", text), 0);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(ini().GetString(h, "missing", "d", text), 0);
    EXPECT_EQ(text, "d");
    EXPECT_EQ(ini().GetString(h, "real", "d", text), 0);
    EXPECT_EQ(text, "");
    int32_t count = -1;
    EXPECT_EQ(ini().GetCount(h, "", count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ini().GetCount(h, "none", count), -1);
    EXPECT_EQ(ini().GetKeyName(h, "", 2, text), 0);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(ini().GetKeyName(h, "", 5, text), -1);
    EXPECT_EQ(ini().KeyExists(h, "NESTED.X"), 1);

    // An integer replaces a dictionary.
    EXPECT_EQ(ini().SetInt(h, "nested", 3), 0);
    EXPECT_EQ(ini().KeyExists(h, "nested.x"), 0);

    // Arrays: three empty strings and the value; counts; names of entries are empty.
    EXPECT_EQ(ini().SetArrayString(h, "list", 3, "v"), 0);
    EXPECT_EQ(ini().GetArrayCount(h, "list", count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ini().GetArrayString(h, "list", 3, text), 0);
    EXPECT_EQ(text, "v");
    EXPECT_EQ(ini().GetArrayString(h, "list", 0, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ini().GetArrayString(h, "list", 4, text), -1);
    EXPECT_EQ(ini().GetKeyName(h, "list", 1, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ini().GetArrayCount(h, "text", count), -1);
    EXPECT_EQ(ini().SetArrayString(h, "list", -1, "x"), -1);
    EXPECT_EQ(ini().SetArrayCount(h, "list", -1), -1);
    EXPECT_EQ(ini().Save(h), 0);

    // Removing alone is a change that is saved.
    EXPECT_EQ(ini().RemoveArrayItem(h, "list", 0), 0);
    EXPECT_EQ(ini().RemoveArrayItem(h, "list", 9), -1);
    EXPECT_EQ(ini().Save(h), 0);
    EXPECT_NE(ReadWhole(path).find("\t\t<key>list</key><array>\n\t\t\t<string></string>\n"
                                   "\t\t\t<string></string>\n\t\t\t<string>v</string>\n"
                                   "\t\t</array>\n"),
              std::string::npos);
    EXPECT_EQ(ini().SetArrayCount(h, "list", 0), 0);
    EXPECT_EQ(ini().Save(h), 0);
    EXPECT_NE(ReadWhole(path).find("\t\t<key>list</key><array/>\n"), std::string::npos);
    EXPECT_NE(ReadWhole(path).find("<real>2.750000</real>"), std::string::npos);
}

TEST_F(IniFiles, MalformedFileGivesTheDefaultDocumentAndIsReplacedOnSave)
{
    struct Case
    {
        const char* name;
        std::string content;
    };
    for (const Case& c : {Case{"empty.ini", ""}, Case{"broken.ini", "<dict><key>a</key>"},
                          Case{"binary.ini", std::string("\x01\xff<\0>", 5)}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        WriteWhole(path, c.content);
        NX::IIniFileManager::Handle h = nullptr;
        testing::internal::CaptureStderr();
        ASSERT_EQ(ini().Open(path.c_str(), "1_0_0", "app", h), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.rfind(path + ":", 0), 0u) << printed;
        EXPECT_EQ(ini().Save(h), 0);
        EXPECT_EQ(ReadWhole(path), c.content);
        EXPECT_EQ(ini().SetString(h, "k", "v"), 0);
        EXPECT_EQ(ini().Close(h, true), 0);
        EXPECT_NE(ReadWhole(path).find("\t<key>Application</key><string>app</string>\n"
                                       "\t<key>1_0_0</key><dict>\n"
                                       "\t\t<key>k</key><string>v</string>\n"),
                  std::string::npos);
    }
}

TEST_F(IniFiles, FailedSaveKeepsTheChangesAndTheOldFile)
{
    const std::string settings = folder.File("settings");
    ASSERT_EQ(NX::File::CreateDirectory(settings.c_str()), NX::NX_OK);
    const std::string path = settings + "/UserSettings.ini";
    NX::IIniFileManager::Handle h = nullptr;
    ASSERT_EQ(ini().Open(path.c_str(), "1_0_0", "app", h), 0);
    ASSERT_EQ(ini().SetInt(h, "CurrentSkinIndex", 1), 0);
    ASSERT_EQ(ini().Save(h), 0);
    const std::string old = ReadWhole(path);

    // The folder is moved aside and a regular file takes its place.
    const std::string aside = folder.File("aside");
    ASSERT_EQ(std::rename(settings.c_str(), aside.c_str()), 0);
    WriteWhole(settings, "not a folder");
    ASSERT_EQ(ini().SetInt(h, "CurrentSkinIndex", 2), 0);
    EXPECT_EQ(ini().Save(h), -1);
    EXPECT_EQ(ini().Save(h), -1);
    EXPECT_EQ(ReadWhole(aside + "/UserSettings.ini"), old);

    // Once the folder is back, the pending change is written.
    ASSERT_EQ(std::remove(settings.c_str()), 0);
    ASSERT_EQ(std::rename(aside.c_str(), settings.c_str()), 0);
    EXPECT_EQ(ReadWhole(path), old);
    EXPECT_EQ(ini().CloseAll(), 0);
    EXPECT_NE(ReadWhole(path).find("<integer>2</integer>"), std::string::npos);
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File(settings), false, "*",
                                                           juce::File::findFilesAndDirectories)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

} // namespace settings_test
