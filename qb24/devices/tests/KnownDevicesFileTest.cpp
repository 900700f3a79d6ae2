// The known-devices file: descriptions and identity requests read from XML files written by the
// tests (malformed ones included), and the audio identification by name pattern that uses them.
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceIdentifierPrivate.h"
#include "devices/zulDeviceManager.h"
#include "platform/PlatformPaths.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A description as the test expects it.
struct Expected
{
    uint32_t first;
    uint32_t second;
    int connection;
    int classBits;
    std::string name;
    bool keyboard;
    std::map<std::string, std::string> attributes;
    std::map<int, std::map<std::string, std::string>> classProperties;
};

struct FileCase
{
    const char* name;
    QByteArray xml;
    std::vector<std::string> requests;
    std::vector<Expected> devices;
};

class KnownDevicesFile : public ::testing::TestWithParam<FileCase>
{
};

TEST_P(KnownDevicesFile, ReadsDescriptionsAndRequests)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("KnownDevices.xml", GetParam().xml));
    zulDeviceIdentifierPrivate record(nullptr, nullptr);
    record.readKnownDevices(dir.filePath("KnownDevices.xml"));
    EXPECT_EQ(record.requests, GetParam().requests);
    ASSERT_EQ(record.knownDevices.size(), GetParam().devices.size());
    for (std::size_t i = 0; i < record.knownDevices.size(); ++i) {
        const zulDeviceDescription& got = *record.knownDevices[i];
        const Expected& want = GetParam().devices[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.firstIdentifier, want.first);
        EXPECT_EQ(got.secondIdentifier, want.second);
        EXPECT_EQ(got.connectionType, want.connection);
        EXPECT_EQ(got.classBits, want.classBits);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.hasMidiKeyboard, want.keyboard);
        EXPECT_EQ(got.attributes, want.attributes);
        EXPECT_EQ(got.classProperties, want.classProperties);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, KnownDevicesFile,
    ::testing::Values(
        FileCase{"UsbMidiDevice",
                 "<Devices><IdRequest message=\"7E 7F 06 01\"/>"
                 "<Device vendorId=\"1234\" deviceId=\"5678\" type=\" USB \" realName=\"Pad X\">"
                 "<class name=\"midi\"><property name=\"DeviceInquiryResponse\" "
                 "value=\"7E ?? 06 02\"/></class></Device></Devices>",
                 {"7E 7F 06 01"},
                 {{0x1234,
                   0x5678,
                   1,
                   1,
                   "Pad X",
                   false,
                   {},
                   {{1, {{"DeviceInquiryResponse", "7E ?? 06 02"}}}}}}},
        FileCase{"FireWireIdentifiersComeFromTheDeviceId",
                 "<D><Device vendorId=\"99\" deviceId=\"1F0000002A\" type=\"FireWire\" "
                 "realName=\"Box\"/></D>",
                 {},
                 {{0x2A, 0x1F, 2, 0, "Box", false, {}, {}}}},
        FileCase{"FirstClassAndFirstPropertyWin",
                 "<D><Device realName=\"Twice\" hasMidiKeyboard=\"true\">"
                 "<class name=\"MIDI\"><property name=\"a\" value=\"1\"/>"
                 "<property name=\"a\" value=\"2\"/><property name=\"\" value=\"x\"/>"
                 "<property name=\"empty\" value=\"\"/></class>"
                 "<class name=\"midi\"><property name=\"b\" value=\"3\"/></class>"
                 "<class name=\"audio\"/>"
                 "<info><property name=\"AdditionalDevices\" value=\"Deck;Pads,15\"/></info>"
                 "<info><property name=\"AdditionalDevices\" value=\"other\"/>"
                 "<property name=\"Colour\" value=\"red\"/></info></Device></D>",
                 {},
                 {{0,
                   0,
                   0,
                   3,
                   "Twice",
                   true,
                   {{"AdditionalDevices", "Deck;Pads,15"}, {"Colour", "red"}},
                   {{1, {{"a", "1"}}}}}}},
        FileCase{"NestedRequestsInDocumentOrderAndNamesOfMissingAttributes",
                 "<D><Group><IdRequest message=\"F0 7E 7F 06 01 F7\"/></Group>"
                 "<IdRequest/><Device vendorId=\"zz\" hasMidiKeyboard=\"TRUE\"/>"
                 "<Device realName=\"\" hasMidiKeyboard=\"1\" type=\"pci\"/>"
                 "<Other realName=\"ignored\"/></D>",
                 {"F0 7E 7F 06 01 F7", ""},
                 {{0, 0, 0, 0, "Unknown", false, {}, {}}, {0, 0, 3, 0, "", false, {}, {}}}},
        FileCase{"NoDevices", "<D/>", {}, {}},
        FileCase{"Malformed", "<D><Device realName=\"Half\"><class></D>", {}, {}},
        FileCase{"NotXml", "\x01\x02 binary", {}, {}},
        FileCase{"EntityExpansion",
                 "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                 "<!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                 "<d><Device realName=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/></d>",
                 {},
                 {}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(KnownDevicesFileProblems, AreWarnedAbout)
{
    qbtest::TempDir dir;
    qbtest::LogCapture log;
    zulDeviceIdentifierPrivate record(nullptr, nullptr);
    record.readKnownDevices(QString());
    EXPECT_TRUE(
        log.countAll(QtWarningMsg, {"Device Identifier ( Line:", "103", "Can't find file:"}));
    record.readKnownDevices(dir.filePath("missing.xml"));
    EXPECT_TRUE(log.countAll(QtWarningMsg, {"117", "Couldn't open", "missing.xml"}));
    EXPECT_TRUE(log.countAll(QtWarningMsg, {"118", "Current working dir:"}));
    ASSERT_TRUE(dir.writeFile("bad.xml", "<D><Device></D>"));
    record.readKnownDevices(dir.filePath("bad.xml"));
    EXPECT_TRUE(log.countAll(QtWarningMsg, {"122", "Failed to load", "bad.xml", "error:", "at:"}));
    ASSERT_TRUE(dir.writeFile("large.xml", "<D>" + QByteArray(2 * 1024 * 1024, ' ') + "</D>"));
    record.readKnownDevices(dir.filePath("large.xml"));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("is not read")));
    EXPECT_TRUE(record.knownDevices.empty());
    EXPECT_TRUE(record.requests.empty());
}

TEST(KnownDevicesFileProblems, ResourceNamesAreReadUnderTheDataRoot)
{
    qbtest::TempDir root;
    const QString previous = platform::PlatformPaths::root();
    platform::PlatformPaths::setRoot(root.path());
    ASSERT_TRUE(
        root.writeFile("vfs/Devices/QB24/KnownDevices.xml", "<D><Device realName=\"Pad X\"/></D>"));
    zulDeviceIdentifierPrivate record(nullptr, nullptr);
    record.readKnownDevices(QStringLiteral("vfs:/Devices/QB24/KnownDevices.xml"));
    platform::PlatformPaths::setRoot(previous);
    ASSERT_EQ(record.knownDevices.size(), 1u);
    EXPECT_EQ(record.knownDevices[0]->name, "Pad X");
}

// Audio identification over output devices named as a test enumerator lists them.
class AudioIdentification : public ::testing::Test
{
protected:
    void identifyWith(const QByteArray& xml, std::list<std::string> outputs)
    {
        ASSERT_TRUE(dir.writeFile("KnownDevices.xml", xml));
        std::list<zul::refptr<zulDevice>> devices;
        for (const std::string& name : outputs)
            devices.push_back(zul::make_ref<hosttest::ListedAudioOut>(name));
        enumerator = zul::make_ref<hosttest::ListEnumerator>(zulDeviceEnumerator::Audio, devices);
        manager->addEnumerator(enumerator.get());
        identifier = std::make_unique<zulDeviceIdentifier>(
            manager.get(), dir.filePath("KnownDevices.xml").toStdString());
    }

    qbtest::TempDir dir;
    zul::refptr<zulDeviceManager> manager = zul::make_ref<zulDeviceManager>(nullptr);
    zul::refptr<hosttest::ListEnumerator> enumerator;
    std::unique_ptr<zulDeviceIdentifier> identifier;
};

const QByteArray kMixerZ = "<D><Device realName=\"Mixer Z\"><class name=\"audio\">"
                           "<property name=\"macOSXDriverNamePattern\" value=\"USB Audio\"/>"
                           "</class><info><property name=\"Kind\" value=\"mixer\"/></info></Device>"
                           "<Device realName=\"Mixer Y\"><class name=\"audio\">"
                           "<property name=\"macOSXDriverNamePattern\" value=\"USB Audio\"/>"
                           "</class></Device></D>";

TEST_F(AudioIdentification, NamesDevicesByTheFirstMatchingPattern)
{
    identifyWith(kMixerZ, {"XYZ USB Audio", "Onboard", "Second USB Audio"});
    const auto devices = identifier->identify();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->displayName, "Mixer Z");
    EXPECT_EQ(devices[0]->systemName, "XYZ USB Audio");
    EXPECT_EQ(devices[0]->attributes.at("Kind"), "mixer");
    EXPECT_EQ(devices[1]->displayName, "Onboard");
    EXPECT_TRUE(devices[1]->attributes.empty());
    EXPECT_EQ(devices[2]->displayName, "Mixer Z");
    // The map holds the device last matched.
    EXPECT_EQ(identifier->audioNameMap().at("Mixer Z"), "Second USB Audio");
    EXPECT_TRUE(identifier->knownMidiDevices().empty());
}

} // namespace
