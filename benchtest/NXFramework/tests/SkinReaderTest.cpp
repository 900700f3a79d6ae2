// The skin files read into descriptors: string tables as real files with their locale fallbacks,
// a skin document with colorizers, image parts (a PNG the test writes), looks, look lists and a
// control tree, and the reader's answers to bad and hostile input.
#include "ControlBase/Control.h"
#include "ControlBase/ControlFactory.h"
#include "ControlBase/Look.h"
#include "FrameworkFixtures.h"
#include "ControlBase/SkinReader.h"
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Graphics/Bitmap.h"
#include "Utilities/Graphics/ColorT.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace skin_reader_test {

using NX::LControlFactory;
using NX::RCPtr;

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Lookup(const RCPtr<NX::LStringTable>& table, const char* key)
{
    NX::String text("<none>");
    if (table)
        table->Lookup(key, text);
    return text.GetString();
}

TEST(SkinValues, IntegersNumbersAndColoursAsTheFormatReadsThem)
{
    const struct
    {
        const char* text;
        int32_t integer;
    } integers[] = {{"0x409", 0x409}, {"0x04090", 0x409}, {"0x4090", 0x4090}, {"0X409", 0}, {"0xfF", 255},
                    {" -12px", -12},  {"abc", 0},        {"0x", 0},     {"99999999999", INT32_MAX}};
    for (const auto& c : integers)
        EXPECT_EQ(NX::LSkinReader::ReadInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(NX::LSkinReader::ReadDecimal("0x10"), 0);
    EXPECT_FLOAT_EQ(NX::LSkinReader::ReadNumber(" 0.25e1x"), 2.5f);
    EXPECT_EQ(NX::LSkinReader::ReadNumber("inf"), 0.0f);
    EXPECT_EQ(NX::LSkinReader::ReadNumber("0x1p3"), 0.0f);

    const struct
    {
        const char* text;
        uint32_t packed;
    } colours[] = {{"80", 0x80102030}, {"0xFF0000", 0x00FF0000}, {"0X11223344", 0x11223344},
                   {"123", 0x00102030}, {"1234567", 0x00102030}, {"12345G", 0x00102030},
                   {"123456789", 0x00102030}};
    for (const auto& c : colours) {
        NX::ColorT colour = NX::ColorT::Unpack(0x00102030);
        colour.FromString(c.text);
        EXPECT_EQ(colour.Pack(), c.packed) << c.text;
    }
}

TEST(SkinValues, StringTableSetStringAnswers)
{
    RCPtr<NX::LStringTable> table(new NX::LStringTable);
    EXPECT_EQ(table->SetString("", "x"), NX::NX_E_INVALIDARG);
    EXPECT_EQ(table->SetString("OK", "Ok"), 0);
    EXPECT_EQ(table->SetString("OK", "Fine"), 1);
    NX::String text("kept");
    EXPECT_FALSE(table->Lookup("Cancel", text));
    EXPECT_EQ(std::string(text.GetString()), "kept");
    EXPECT_EQ(Lookup(table, "OK"), "Fine");
}

class StringFiles : public testing::Test
{
protected:
    void Load(const std::string& appText, const std::string& frameworkText, int lcid)
    {
        WriteFile(folder.File("StringTables.xml"), appText);
        WriteFile(folder.File("FrameworkStrings.xml"), frameworkText);
        ASSERT_EQ(factory->LoadStringTables(folder.File("StringTables.xml").c_str(),
                                            folder.File("FrameworkStrings.xml").c_str(), lcid),
                  0);
    }
    static std::string Table(const char* id, const std::string& strings)
    {
        return std::string("<StringTable ID=\"") + id + "\">" + strings + "</StringTable>";
    }
    static std::string String(const char* id, const char* lcid, const char* text)
    {
        return std::string("<String ID=\"") + id + "\"><Locale LCID=\"" + lcid + "\">" + text +
               "</Locale></String>";
    }

    nxtest::TempFolder folder;
    RCPtr<LControlFactory> factory{new LControlFactory};
};

TEST_F(StringFiles, LocalesFallBackToTheLanguageAndThenToEnglish)
{
    const struct
    {
        int asked;
        const char* fileLcid;
        const char* expected; // the text of "|App" "Title"
        int loaded;
        int fallbackAssertions; // English read again, for either file
    } cases[] = {
        {1033, "1033", "Title", 1033, 1},  {9, "1033", "<none>", 9, 1},
        {3076, "31748", "Title", 31748, 1}, {2057, "9", "Title", 9, 0},
        {1033, "0x409", "Title", 1033, 1},  {1033, "0x04090", "Title", 1033, 1},
        {1033, "0X409", "<none>", 9, 1},
    };
    for (const auto& c : cases) {
        factory = new LControlFactory;
        nxtest::AssertionCapture assertions;
        Load("<Strings><Application Name=\"App\"/>" +
                 Table("|App", String("Title", c.fileLcid, "Title")) + "</Strings>",
             "<Strings>" + Table("Framework", String("OK", "9", "OK")) + "</Strings>", c.asked);
        EXPECT_EQ(Lookup(factory->GetApplicationStringTable(), "Title"), c.expected) << c.asked;
        EXPECT_EQ(factory->GetLoadedLcid(), c.loaded) << c.asked;
        EXPECT_EQ(Lookup(factory->GetFrameworkStringTable(), "OK"), "OK") << c.asked;
        EXPECT_EQ(assertions.Count("ControlFactory", 437) +
                      assertions.Count("ControlFactory", 492),
                  c.fallbackAssertions)
            << c.asked;
    }
}

TEST_F(StringFiles, TextsJoinAcrossTablesAndStopAtTheFirstEndTag)
{
    Load("<Strings><Application Name=\"App\"/>" +
             Table("|App", String("A", "9", "one &amp; <b>two</b> three") +
                               String("Lines", "9", "first\nsecond")) +
             Table("|App", String("B", "9", "bee") + String("A", "9", "+more")) +
             "<String ID=\"Loose\"><Locale LCID=\"9\">no table</Locale></String>" + "</Strings>",
         "<Strings>" + Table("|App", String("C", "9", "sea")) + "</Strings>", 9);
    const RCPtr<NX::LStringTable> table = factory->GetApplicationStringTable();
    EXPECT_EQ(Lookup(table, "A"), "one & two+more");
    EXPECT_EQ(Lookup(table, "Lines"), "first\nsecond");
    EXPECT_EQ(Lookup(table, "B"), "bee");
    EXPECT_EQ(Lookup(table, "C"), "sea");
    // Tables are handed out as copies.
    table->SetString("B", "changed");
    EXPECT_EQ(Lookup(factory->GetApplicationStringTable(), "B"), "bee");
    // A broken file matches nothing; its fallbacks read nothing either.
    factory = new LControlFactory;
    Load("<Strings><StringTable ID=\"|App\">", "<Strings/>", 9);
    EXPECT_FALSE(factory->GetApplicationStringTable());
}

TEST(SkinFiles, EmbeddedResourcePathsAreRefusedBeforeReading)
{
    RCPtr<LControlFactory> factory(new LControlFactory);
    try {
        factory->LoadSkins("::", 9);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Runtime Error : Bad Resource Path :  : ControlBase/ControlFactory : Line 407");
    }
    EXPECT_THROW(factory->LoadSkinFile("::APP_SKINS"), std::runtime_error);
    nxtest::TempFolder empty;
    EXPECT_EQ(factory->LoadSkins(empty.Path().c_str(), 9), NX::NX_E_FAIL);
}

// The skin of the reader tests: colours, parts of "parts.png" (16 x 8, written by the test),
// looks and a look list, and a tree under "mainControl".
class SkinDocument : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::Image image(juce::Image::ARGB, 16, 8, true);
        image.setPixelAt(9, 1, juce::Colour(0xFFFF0000));
        juce::File file(juce::String(folder.File("parts.png")));
        std::unique_ptr<juce::FileOutputStream> out(file.createOutputStream());
        ASSERT_TRUE(out && juce::PNGImageFormat().writeImageToStream(image, *out));
        out.reset();
        factory->SetResourcePrefix((folder.Path() + "/").c_str());
    }
    NX::NXRESULT Parse(const std::string& body)
    {
        return factory->ParseXml(("<Root><Application Name=\"App\"/>" + body + "</Root>").c_str(),
                                 0);
    }
    // Every layout attribute, at the layout order given.
    static std::string Layout(int order = 0, const char* extra = "")
    {
        return "LayoutOrder=\"" + std::to_string(order) + "\" " +
               std::string(
                   "ClipToParent=\"True\" Z_Order=\"0\" TabStop=\"0\" "
                   "IsVisible=\"True\" XPlacementAnchor=\"0\" YPlacementAnchor=\"0\" "
                   "XIsDocked=\"False\" YIsDocked=\"False\" XPositionToControl=\"Parent\" "
                   "YPositionToControl=\"Client\" XPositionRel=\"0\" YPositionRel=\"0\" "
                   "XPositionAbs=\"5\" YPositionAbs=\"6\" XSizeToControl=\"Self\" "
                   "YSizeToControl=\"Self\" XSizeRel=\"0\" YSizeRel=\"0\" XSizeAbs=\"70\" "
                   "YSizeAbs=\"20\" XMinSizeToControl=\"Self\" YMinSizeToControl=\"Self\" "
                   "XMaxSizeToControl=\"Self\" YMaxSizeToControl=\"Self\" XMinSizeRel=\"0\" "
                   "YMinSizeRel=\"0\" XMaxSizeRel=\"0\" YMaxSizeRel=\"0\" XMinSizeAbs=\"0\" "
                   "YMinSizeAbs=\"0\" XMaxSizeAbs=\"0\" YMaxSizeAbs=\"0\" TextDecoration=\"\" ") +
               extra;
    }

    nxtest::TempFolder folder;
    RCPtr<LControlFactory> factory{new LControlFactory};
};

TEST_F(SkinDocument, TheTreeItsLooksAndItsParameters)
{
    nxtest::AssertionCapture assertions;
    const std::string skin =
        "<Colorizers>"
        "<Colorizer Name=\"red\" ColorType=\"Solid\" Color=\"FFFF0000\"/>"
        "<Colorizer Name=\"fade\" ColorType=\"LinearGradient\" Color=\"FF000000\" "
        " GradientEndColor=\"FFFFFFFF\" GradientStartX=\"0\" GradientStartY=\"0\" "
        " GradientEndX=\"1\" GradientEndY=\"1\"/>"
        "<Colorizer Name=\"half\" ColorType=\"RadialGradient\" Color=\"FF000000\" "
        " GradientEndColor=\"FFFFFFFF\" GradientStartX=\"0\"/>"
        "</Colorizers><Parts>"
        "<Part Name=\"face\" Width=\"8\" Height=\"8\" ResizeType=\"Tile\" ImageFile=\"Parts.PNG\" "
        " ImageLocX=\"8\" ImageLocY=\"0\"/>"
        "<Part Name=\"ink\" Width=\"1\" Height=\"1\" ResizeType=\"stretch\" ColorizerName=\"red\"/>"
        "<Part Name=\"outside\" Width=\"8\" Height=\"8\" ResizeType=\"Stretch\" "
        " ImageFile=\"parts.png\" ImageLocX=\"12\" ImageLocY=\"0\"/>"
        "<Part Name=\"escape\" Width=\"8\" Height=\"8\" ResizeType=\"Stretch\" "
        " ImageFile=\"../parts.png\" ImageLocX=\"0\" ImageLocY=\"0\"/>"
        "</Parts><Looks>"
        "<Look Name=\"normal\"><ClientPart Name=\"face\" OffsetLeft=\"2\" OffsetTop=\"3\" "
        " OffsetRight=\"-4\" OffsetBottom=\"-5\"/>"
        "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" "
        " TextRightAbs=\"-4\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"0\" "
        " TextBottomRel=\"1\" TextBottomAbs=\"0\" TextVAlign=\"0.5\" TextForegroundPart=\"ink\"/>"
        "<NonClientParts><NonClientPart Name=\"ink\" OffsetLeft=\"0\" Width=\"2\"/>"
        "</NonClientParts></Look>"
        "<Look Name=\"pressed\"/>"
        "</Looks><LookLists>"
        "<LookList Name=\"buttonLooks\" NumLooks=\"3\"><Look Name=\"normal\" Index=\"0\"/>"
        " <Look Name=\"pressed\" Index=\"2\"/><Look Name=\"pressed\" Index=\"3\"/>"
        " <Look Name=\"missing\" Index=\"1\"/></LookList>"
        "<LookList Name=\"negative\" NumLooks=\"-1\"/>"
        "</LookLists>"
        "<Skin Name=\"Main\" FontName=\"DejaVu Sans\" FontSize=\"0.5\">"
        "<SubControl Class=\"Framework.Panel\" Name=\"mainControl\" " +
        Layout() +
        ">"
        " <SubControl Class=\"Framework.Button\" Name=\"b\" " +
        Layout(2, "FontName=\"Outer\" FontSize=\"12\" FontStyle=\"1\"") +
        ">"
        "  <SubControl Class=\"Framework.Label\" Name=\"inner\" " +
        Layout(0, "FontName=\"Inner\" FontSize=\"9\"") +
        "/>"
        "  <Skin Name=\"b\" LookList=\"buttonLooks\"/>"
        "  <CreateParamList><CreateParam ID=\"INITIAL_VALUE\">0.5 &amp; more</CreateParam>"
        "  <CreateParam ID=\"WANTS_TAB\">true</CreateParam><CreateParam ID=\"EMPTY\"/>"
        "  </CreateParamList>"
        " </SubControl>"
        " <SubControl Class=\"Framework.Label\" Name=\"c1\" " +
        Layout(1) +
        "/>"
        " <SubControl Class=\"Framework.Label\" Name=\"c2\" " +
        Layout(1) +
        "/>"
        " <SubControl Class=\"Framework.Label\" Name=\"defaults\"/>"
        "</SubControl>"
        "<SubControl Class=\"Framework.Panel\" Name=\"mainControl\" " +
        Layout() +
        "/>"
        "</Skin>";
    int errorLine = 0;
    ASSERT_EQ(Parse(skin), NX::NX_OK) << factory->GetLastParseError(errorLine).GetString() << " "
                                      << errorLine;

    // Two top-level descriptions of one name: the later one counts.
    const RCPtr<NX::LControlDescriptor> later = factory->FindControlDescriptor("mainControl");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->children.GetCount(), 0);
    EXPECT_EQ(factory->GetSkinCount(), 1);
    NX::String fontName;
    float fontSize = -1;
    int fontStyle = -2;
    EXPECT_EQ(factory->GetSkinFont(fontName, fontSize, fontStyle), 0);
    EXPECT_STREQ(fontName.GetString(), "DejaVu Sans");
    EXPECT_EQ(fontSize, -1); // 0.5 is below 1: not given
    EXPECT_EQ(fontStyle, -2);

    // Re-read the first one from a skin of its own to look at its tree.
    factory = new LControlFactory;
    factory->SetResourcePrefix((folder.Path() + "/").c_str());
    ASSERT_EQ(Parse(skin.substr(0, skin.rfind("<SubControl")) + "</Skin>"), NX::NX_OK);
    const RCPtr<NX::LControlDescriptor> main = factory->FindControlDescriptor("mainControl");
    ASSERT_TRUE(main);
    std::string order;
    for (int i = 0; i < main->children.GetCount(); ++i)
        order += std::string(main->children[i]->controlName.GetString()) + " ";
    EXPECT_EQ(order, "defaults c1 c2 b ");

    const RCPtr<NX::LControlDescriptor> b = main->FindChildDescriptor("b");
    ASSERT_TRUE(b);
    // The skin inside "b" comes after its child: it takes the child's font.
    EXPECT_STREQ(b->lookSet.fontName.GetString(), "Inner");
    EXPECT_EQ(b->lookSet.fontSize, 9.0f);
    EXPECT_EQ(b->lookSet.fontStyle, -1);
    EXPECT_STREQ(b->GetCreateParam("INITIAL_VALUE").GetString(), "0.5 & more");
    EXPECT_STREQ(b->GetCreateParam("WANTS_TAB").GetString(), "true");
    EXPECT_FALSE(b->HasCreateParam("EMPTY"));
    EXPECT_EQ(b->layout->XPosition.abs, 5);
    EXPECT_EQ(b->layout->XPosition.reference, NX::kPositionParent);
    EXPECT_EQ(b->layout->XSize.abs, 70);

    ASSERT_EQ(b->lookSet.looks.GetCount(), 3);
    const RCPtr<NX::LLookDescriptor> normal = b->lookSet.looks[0];
    ASSERT_TRUE(normal);
    EXPECT_FALSE(b->lookSet.looks[1]);
    EXPECT_STREQ(b->lookSet.looks[2]->name.GetString(), "pressed");
    ASSERT_TRUE(normal->clientPart);
    const RCPtr<NX::LVisualPartDescriptor> face = normal->clientPart->GetPart();
    ASSERT_TRUE(face && face->bitmap);
    EXPECT_EQ(face->bitmap->GetArea(), NX::RectI(8, 0, 8, 8));
    EXPECT_EQ(face->bitmap->GetPixel(1, 1).Pack(), 0xFFFF0000u);
    EXPECT_EQ(face->fillMode, 1);
    NX::LLook laidOut(normal, false);
    laidOut.SetSize(100, 40);
    EXPECT_EQ(laidOut.GetClientRect(), NX::RectI(2, 3, 94, 32));
    EXPECT_EQ(laidOut.GetContentRect(), NX::RectI(2, 3, 94, 32));
    EXPECT_EQ(laidOut.GetPartRect(0), NX::RectI(0, 19, 2, 1)); // docked left, centred in height
    EXPECT_TRUE(normal->hasText);
    EXPECT_EQ(normal->textColor.Pack(), 0xFFFF0000u);
    ASSERT_EQ(normal->dockedParts.GetCount(), 1);
    EXPECT_EQ(normal->dockedParts[0]->GetPlacement().flags, NX::LDockedPart::kLeft);
    EXPECT_EQ(normal->dockedParts[0]->GetPlacement().width, 2);

    const RCPtr<NX::LControlDescriptor> defaults = main->FindChildDescriptor("defaults");
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->layout->IsVisible);
    EXPECT_TRUE(defaults->layout->ClipToParent);
    EXPECT_EQ(defaults->layout->XPosition.reference, NX::kPositionClient);
    EXPECT_EQ(defaults->layout->XSize.reference, NX::kSizeSelf);
    EXPECT_EQ(defaults->layout->XSize.abs, 16);
    EXPECT_EQ(defaults->layout->YSize.abs, 40);

    // Each refusal once per reading, the missing layout attributes once each (34 of them).
    const struct
    {
        int line;
        int count;
    } refusals[] = {{690, 1}, {1047, 1}, {733, 1}, {760, 2}, {621, 1}, {887, 2}, {913, 1}};
    for (const auto& r : refusals)
        EXPECT_EQ(assertions.Count("ControlFactory", r.line) +
                      assertions.Count("Bitmap", r.line),
                  2 * r.count)
            << r.line;
    EXPECT_EQ(assertions.Count("ControlFactory", 1120), 2 * 34);
}

TEST_F(SkinDocument, BadInputEndsOrSkipsAsTheFormatSays)
{
    nxtest::AssertionCapture assertions;
    // A control without a name ends the reading; what came before stays.
    EXPECT_EQ(Parse("<Skin Name=\"S\"><SubControl Class=\"Framework.Panel\" Name=\"kept\" " +
                    Layout() + "/><SubControl Class=\"Framework.Panel\"/>" +
                    "<SubControl Class=\"Framework.Panel\" Name=\"lost\" " + Layout() +
                    "/></Skin>"),
              NX::NX_E_FAIL);
    int line = 0;
    EXPECT_EQ(std::string(factory->GetLastParseError(line).GetString()),
              "Runtime Error : Bad Subcontrol Element :  : ControlBase/ControlFactory : Line 1089");
    EXPECT_EQ(line, 1);
    EXPECT_TRUE(factory->FindControlDescriptor("kept"));
    EXPECT_FALSE(factory->FindControlDescriptor("lost"));

    // Malformed XML: the parser's error and line.
    EXPECT_EQ(factory->ParseXml("<Root>\n<Skin Name=\"T\">\n</Root>", 0), NX::NX_E_FAIL);
    EXPECT_FALSE(factory->GetLastParseError(line).IsEmpty());
    EXPECT_EQ(line, 3);

    // Elements out of place are skipped, with what they hold.
    assertions.Clear();
    EXPECT_EQ(Parse("<ClientPart Name=\"x\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" "
                    "OffsetBottom=\"0\"/><Unknown/>"
                    "<SubControl Class=\"Framework.Panel\" Name=\"orphan\">"
                    "<SubControl Class=\"Framework.Panel\" Name=\"orphanChild\"/></SubControl>"),
              NX::NX_OK);
    EXPECT_TRUE(assertions.Contains("ControlFactory", 818));
    EXPECT_TRUE(assertions.Contains("ControlFactory", 1199));
    EXPECT_EQ(assertions.Count("ControlFactory", 1093), 2);
}

TEST_F(SkinDocument, TheFactoryMakesControlsAndTablesFromTheReadSkins)
{
    // Controls are made through the application's factory.
    setenv("HOME", folder.Path().c_str(), 1);
    RCPtr<nxtest::TestApp> app(new nxtest::TestApp(factory));
    ASSERT_EQ(app->RegisterControlClasses(), 0);
    WriteFile(folder.File("Skins.xml"),
              std::string("<Root><Application Name=\"App\"/>") +
                  "<Skin Name=\"One\"><SubControl Class=\"Framework.Panel\" Name=\"main\" " +
                    Layout() +
                    "><SubControl Class=\"Framework.Fancy\" Name=\"OK\" " + Layout() +
                    "/></SubControl></Skin>"
                    "<Skin Name=\"Two\"><SubControl Class=\"Framework.Panel\" Name=\"other\" " +
                    Layout() + "/></Skin></Root>");
    ASSERT_EQ(factory->LoadSkinFile(folder.File("Skins.xml").c_str()), NX::NX_OK);
    // The reading ends with the first skin current.
    EXPECT_TRUE(factory->FindControlDescriptor("main"));
    EXPECT_FALSE(factory->FindControlDescriptor("other"));
    factory->SetCurrentSkinIndex(1);
    EXPECT_TRUE(factory->FindControlDescriptor("other"));
    factory->SetCurrentSkinIndex(0);

    // An unregistered class becomes a panel, traced and counted once, reported at the end.
    RCPtr<NX::LStringTable> table = factory->OpenStringTable("Framework.Panel|OK");
    table->SetString("TOOLTIP", "Press");
    factory->FindControlDescriptor("main")->layout->IsVisible = false;
    NX::RCPtr<NX::LControl> main;
    {
        nxtest::TraceCapture trace;
        nxtest::AssertionCapture assertions;
        main = factory->CreateControlByName("main", NX::RCPtr<NX::LRootWindow>());
        ASSERT_TRUE(main);
        EXPECT_EQ(trace.Text(), "Framework.Fancy not registered.\n");
        EXPECT_TRUE(assertions.Contains("ControlFactory", 171));
    }
    EXPECT_TRUE(main->GetLayout()->IsVisible);
    const NX::RCPtr<NX::LControl> ok = main->FindChild("OK");
    ASSERT_TRUE(ok);
    EXPECT_STREQ(ok->GetToolTipText().GetString(), "Press");
    {
        nxtest::TraceCapture trace;
        nxtest::AssertionCapture assertions;
        main->Close();
        main = factory->CreateControlByName("main", NX::RCPtr<NX::LRootWindow>());
        EXPECT_TRUE(trace.Text().empty());
        EXPECT_FALSE(assertions.Contains("ControlFactory", 171));
        EXPECT_FALSE(factory->CreateControlByName("none", NX::RCPtr<NX::LRootWindow>()));
        EXPECT_TRUE(assertions.Contains("ControlFactory", 156));
    }
    main->Close();
    main = nullptr;
    app->ReleaseServices();
    EXPECT_FALSE(factory->GetStringTable(NX::RCPtr<NX::LControl>(), "OK"));
    factory->OpenStringTable("App|OK")->SetString("A", "1");
    EXPECT_EQ(Lookup(factory->GetStringTable(NX::RCPtr<NX::LControl>(), "OK"), "A"), "1");

    // Item descriptions share the template's parts but not its name or layout.
    const RCPtr<NX::LControlDescriptor> source = factory->FindControlDescriptor("main");
    const RCPtr<NX::LLayoutDescriptor> layout(new NX::LLayoutDescriptor);
    const RCPtr<NX::LControlDescriptor> item =
        factory->CreateChildDescriptor(source, layout, "ItemControl1");
    EXPECT_STREQ(item->controlName.GetString(), "ItemControl1");
    EXPECT_EQ(item->layout, layout);
    EXPECT_STREQ(source->controlName.GetString(), "main");
    EXPECT_NE(source->layout, layout);
    EXPECT_EQ(item->children.GetCount(), 1);

    // Children by layout order, equal ones in their order: 5, 0, 5, 0 gives 2, 4, 1, 3.
    RCPtr<NX::LControlDescriptor> parent(new NX::LControlDescriptor("Framework.Panel", "p"));
    for (int i = 1; i <= 4; ++i) {
        RCPtr<NX::LControlDescriptor> child(
            new NX::LControlDescriptor("Framework.Panel", std::to_string(i).c_str()));
        child->layout->LayoutOrder = i % 2 ? 5 : 0;
        parent->AddChild(child);
    }
    parent->SortChildren();
    std::string order;
    for (int i = 0; i < 4; ++i)
        order += parent->children[i]->controlName.GetString();
    EXPECT_EQ(order, "2413");
}

TEST(SkinImages, HugeAndBrokenImagesAreRefusedAndAreasMustLieInside)
{
    nxtest::TempFolder folder;
    // A real image wider than 4096 pixels, a file that is no image, a small image.
    const auto writePng = [&folder](const char* name, int width, int height) {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::File file(juce::String(folder.File(name)));
        std::unique_ptr<juce::FileOutputStream> out(file.createOutputStream());
        return out && juce::PNGImageFormat().writeImageToStream(image, *out);
    };
    ASSERT_TRUE(writePng("huge.png", 5000, 1));
    WriteFile(folder.File("broken.png"), "not an image");
    ASSERT_TRUE(writePng("small.png", 4, 4));
    nxtest::AssertionCapture assertions;
    EXPECT_FALSE(NX::LBitmap::LoadCached(folder.File("huge.png").c_str()));
    EXPECT_FALSE(NX::LBitmap::LoadCached(folder.File("broken.png").c_str()));
    EXPECT_FALSE(NX::LBitmap::LoadCached(folder.File("missing.png").c_str()));
    EXPECT_EQ(assertions.Count("Bitmap", 1032), 3);
    const NX::String small(folder.File("small.png").c_str());
    EXPECT_TRUE(NX::LBitmap::LoadArea(small, NX::RectI(2, 2, 2, 2)));
    for (const NX::RectI& outside : {NX::RectI(3, 0, 2, 2), NX::RectI(-1, 0, 2, 2),
                                     NX::RectI(0, 0, 0, 2), NX::RectI(0, 3, 4, 2)})
        EXPECT_FALSE(NX::LBitmap::LoadArea(small, outside)) << outside.x << "," << outside.y;
    EXPECT_EQ(assertions.Count("Bitmap", 1047), 4);
}

// A colour part of a size, opaque in the colour given.
RCPtr<NX::LVisualPartDescriptor> ColourPart(int width, int height, float red)
{
    RCPtr<NX::LVisualPartDescriptor> part(new NX::LVisualPartDescriptor);
    part->fill = new NX::LFillDescription(NX::LFillDescription::kSolid, NX::ColorT(red, 0, 0, 1));
    part->width = width;
    part->height = height;
    return part;
}

TEST(LookLayout, DockedPartsAndTheClientRectangleFollowTheSize)
{
    RCPtr<NX::LLookDescriptor> descriptor(new NX::LLookDescriptor("look"));
    const struct
    {
        int flags, left, top, right, bottom;
        NX::RectI expected; // in a 100 x 50 look, the part 20 x 10
    } parts[] = {
        {NX::LDockedPart::kRight, 0, 0, 0, 0, NX::RectI(80, 20, 20, 10)},
        {0, 0, 0, 0, 0, NX::RectI(40, 20, 20, 10)},
        {NX::LDockedPart::kLeft | NX::LDockedPart::kTop, 3, 4, 0, 0, NX::RectI(3, 4, 20, 10)},
        {NX::LDockedPart::kAllEdges, 1, 2, -3, -4, NX::RectI(1, 2, 96, 44)},
    };
    for (const auto& p : parts) {
        NX::DockedPlacement placement;
        placement.flags = p.flags;
        placement.left = p.left;
        placement.top = p.top;
        placement.right = p.right;
        placement.bottom = p.bottom;
        descriptor->dockedParts.Add(NX::LDockedPart::Create(ColourPart(20, 10, 0.2f), placement));
    }
    NX::DockedPlacement client;
    client.flags = NX::LDockedPart::kAllEdges;
    client.left = client.top = 5;
    client.right = client.bottom = -5;
    descriptor->clientPart = NX::LDockedPart::Create(ColourPart(1, 1, 1.0f), client);

    NX::LLook look(descriptor, false);
    look.SetSize(100, 50);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(look.GetPartRect(i), parts[i].expected) << i;
    EXPECT_EQ(look.GetClientRect(), NX::RectI(5, 5, 90, 40));
    // Parts answer in index order before the client part.
    EXPECT_EQ(look.GetColorAt(NX::PointD(85, 25)) & 0xFFFFFF, NX::ColorT(0.2f, 0, 0, 1).Pack() & 0xFFFFFF);
    look.SetSize(6, 4); // the client offsets no longer fit: an empty client rectangle
    EXPECT_EQ(look.GetClientRect().width, 0);
    EXPECT_EQ(look.GetClientRect().height, 0);
}

} // namespace skin_reader_test
