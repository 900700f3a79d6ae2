// The MIDI device control on a real host over the in-process sequencer: controllers that answer
// identity requests with their firmware version and serial number, firmware descriptions and a
// boot environment written by the tests, and the external programs replaced by scripts that
// print canned output, record their arguments or hang. Also the firmware description reader,
// version comparison, identity-reply parsing and the serial-number form.
#include "devices/DeviceControlPrograms.h"
#include "devices/FirmwareInfo.h"
#include "devices/LinuxMidiDeviceIdentifier.h"
#include "devices/MemorySequencer.h"
#include "devices/MidiDeviceControl.h"
#include "devices/MidiDeviceEnumerator.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulHost.h"
#include "devices/zulMidiInDevice.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include "HostTestSupport.h"
#include "MidiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace miditest;

const char* const kSurface = "Surface S4";
const char* const kUnitSerial = "A1ABCD2378123EF";
const char* const kOtherSerial = "A10F0F2378FFFFF";
const char* const kSerialStart = "F0 00 20 35 12";

// An identity reply of the control surface: version bytes at parts 11 to 14, the serial's
// characters at parts 20 to 34.
Bytes identityReply(const Bytes& version, const std::string& serial)
{
    Bytes reply{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x35, 0x11, 0x00, 0x22};
    reply.insert(reply.end(), version.begin(), version.end());
    reply.insert(reply.end(), 5, 0x00);
    for (std::size_t i = 0; i < 15; ++i)
        reply.push_back(i < serial.size() ? static_cast<unsigned char>(serial[i]) : 0x00);
    reply.push_back(0xF7);
    return reply;
}

// The text form an identified device keeps of an identity reply.
std::string replyText(const Bytes& bytes)
{
    std::string text;
    char token[8];
    for (unsigned char b : bytes) {
        std::snprintf(token, sizeof token, "0x%02x ", b);
        text += token;
    }
    return text;
}

zul::refptr<zulIdentifiedDevice> deviceWithReply(const std::string& text)
{
    auto device = zul::make_ref<zulIdentifiedDevice>(kSurface, kSurface);
    device->attributes["InquiryResponse"] = text;
    return device;
}

// Points the external programs at scripts of a temporary folder and puts them back after.
class ScriptedPrograms
{
public:
    ScriptedPrograms()
    {
        // The boot environment: fw_printenv prints it, fw_setenv replaces it and records its
        // arguments; dfu-util prints the file "dfu.txt".
        set(DeviceControlPrograms::FwPrintenv, "cat \"" + file("env") + "\" 2>/dev/null\n");
        set(DeviceControlPrograms::FwSetenv, "echo \"$@\" >> \"" + file("setenv.log") +
                                                 "\"\nprintf '%s=%s\\n' \"$1\" \"$2\" > \"" +
                                                 file("env") + "\"\necho done\n");
        set(DeviceControlPrograms::DfuUtil,
            "cat \"" + file("dfu.txt") + "\" 2>/dev/null\nexit 0\n");
    }
    ~ScriptedPrograms()
    {
        for (auto program : {DeviceControlPrograms::DfuUtil, DeviceControlPrograms::FwPrintenv,
                             DeviceControlPrograms::FwSetenv})
            DeviceControlPrograms::setPath(program, QString());
    }

    QByteArray file(const char* name) const { return dir.filePath(name).toUtf8(); }
    void set(DeviceControlPrograms::Program program, const QByteArray& body)
    {
        const QString name = QStringLiteral("program%1").arg(int(program));
        ASSERT_TRUE(dir.writeFile(name, "#!/bin/sh\n" + body));
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::ExeOwner);
        DeviceControlPrograms::setPath(program, dir.filePath(name));
    }
    void write(const char* name, const QByteArray& content)
    {
        ASSERT_TRUE(dir.writeFile(name, content));
    }
    QByteArray read(const char* name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setUnitSerial(const QByteArray& serial) { write("env", "serial#=" + serial + "\n"); }

    qbtest::TempDir dir;
};

TEST(DeviceSerialNumber, IsTheTextAfterTheLastEqualsSign)
{
    ScriptedPrograms programs;
    const struct
    {
        QByteArray output;
        QString serial;
    } cases[] = {
        {"serial#=A1ABCD2378123EF\n", "A1ABCD2378123EF"},
        {"serial#=a=b\n", "b"},
        {"## Error: \"serial#\" not defined\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        programs.write("env", c.output);
        EXPECT_EQ(readDeviceSerialNumber(), c.serial) << c.output.constData();
    }
    const struct
    {
        QString path;
        QtMsgType type;
        const char* message;
    } failures[] = {
        {programs.dir.filePath("missing"), QtInfoMsg, "is not installed"},
        {programs.dir.path(), QtWarningMsg, "Could not run"},
    };
    for (const auto& failure : failures) {
        DeviceControlPrograms::setPath(DeviceControlPrograms::FwPrintenv, failure.path);
        qbtest::LogCapture log(QStringLiteral("zul.midi.device.control.info=true"));
        EXPECT_EQ(readDeviceSerialNumber(), QString());
        EXPECT_TRUE(log.contains(failure.type, QString::fromLatin1(failure.message)))
            << failure.message;
    }
}

TEST(DeviceControlProgramsTest, AProgramThatHangsIsStoppedAfterItsTimeLimit)
{
    ScriptedPrograms programs;
    programs.set(DeviceControlPrograms::DfuUtil, "echo started\nexec sleep 30\n");
    qbtest::LogCapture log;
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    EXPECT_FALSE(DeviceControlPrograms::run(DeviceControlPrograms::DfuUtil, {"-l"}, 300, &output));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(output, QByteArray("started\n"));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("was stopped")));
    // Arguments reach the program as they are, with no shell in between.
    programs.set(DeviceControlPrograms::FwSetenv, "printf '[%s]' \"$@\"\n");
    EXPECT_TRUE(DeviceControlPrograms::run(DeviceControlPrograms::FwSetenv,
                                           {"serial#", "$(touch x); `y` 'z'"}, 5000, &output));
    EXPECT_EQ(output, QByteArray("[serial#][$(touch x); `y` 'z']"));
}

struct DescriptionCase
{
    const char* name;
    QByteArray json;
    bool read;
    const char* warning; // empty: none
    int type;
};

void PrintTo(const DescriptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmwareDescriptions : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(FirmwareDescriptions, AreReadWhenCompleteAndRefusedWithAWarningOtherwise)
{
    const DescriptionCase& c = GetParam();
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("image.bin", "\x01\x02"));
    ASSERT_TRUE(dir.writeFile("firmware.json", c.json));
    FirmwareInfo info;
    info.version = QStringLiteral("untouched");
    qbtest::LogCapture log;
    EXPECT_EQ(readFirmwareInfo(info, QDir(dir.path())), c.read);
    if (*c.warning)
        EXPECT_TRUE(log.containsWarning(QString::fromLatin1(c.warning)));
    else
        EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join("; ").toStdString();
    if (!c.read) {
        EXPECT_EQ(info.version, QStringLiteral("untouched"));
        return;
    }
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.version, QStringLiteral("15.03"));
    EXPECT_EQ(QFileInfo(info.filePath).absolutePath(), QDir(dir.path()).absolutePath());
}

#define FW_BASE "\"version\":\"15.03\",\"filename\":\"image.bin\","
INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareDescriptions,
    ::testing::Values(
        DescriptionCase{"Bin", "{" FW_BASE "\"type\":\"bin\",\"start-sysex\":[\"a\"]}", true, "",
                        FirmwareInfo::Bin},
        DescriptionCase{"UpperCaseDfu",
                        "{" FW_BASE "\"type\":\"DFU\",\"alt-names\":[\"@Internal\"],"
                        "\"stop-command\":\"s\",\"start-sysex\":[\"a\"]}",
                        true, "", FirmwareInfo::Dfu},
        DescriptionCase{"DfuWithoutStartSysEx",
                        "{" FW_BASE
                        "\"type\":\"dfu\",\"alt-names\":[\"x\"],\"stop-command\":\"s\"}",
                        false, "Firmware did not specify any start-sysex!", 0},
        DescriptionCase{"DfuWithoutAltNames",
                        "{" FW_BASE
                        "\"type\":\"dfu\",\"stop-command\":\"s\",\"start-sysex\":[\"a\"]}",
                        false, "Firmware did not specify any alt-names!", 0},
        DescriptionCase{"DfuWithEmptyAltName",
                        "{" FW_BASE "\"type\":\"dfu\",\"alt-names\":[\"\"],\"stop-command\":\"s\","
                        "\"start-sysex\":[\"a\"]}",
                        false, "Firmware did specify empty alt-name!", 0},
        DescriptionCase{"DfuWithoutStopCommand",
                        "{" FW_BASE
                        "\"type\":\"dfu\",\"alt-names\":[\"x\"],\"start-sysex\":[\"a\"]}",
                        false, "Firmware did not specify a stop command!", 0},
        DescriptionCase{"MissingImageIsOnlyWarned",
                        "{\"version\":\"15.03\",\"filename\":\"gone.bin\",\"type\":\"bin\","
                        "\"start-sysex\":[\"a\"]}",
                        true, "Firmware file could not be found", FirmwareInfo::Bin},
        DescriptionCase{"NoFilename",
                        "{\"version\":\"1\",\"type\":\"bin\",\"start-sysex\":[\"a\"]}", false,
                        "No filename in info file!", 0},
        DescriptionCase{"VersionOfAnotherType",
                        "{\"version\":15,\"filename\":\"image.bin\",\"type\":\"bin\"}", false,
                        "Firmware did not specify version!", 0},
        DescriptionCase{"UnknownType", "{" FW_BASE "\"type\":\"hex\",\"start-sysex\":[\"a\"]}",
                        false, "Invalid firmware type (", 0},
        DescriptionCase{"Malformed", "{\"version\": ", false, "Error parsing info file:", 0}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });
#undef FW_BASE

TEST(FirmwareVersions, CompareComponentByComponentAsHexadecimalNumbers)
{
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10", "1.9", 1},   {"1.9", "1.10", -1}, {"2.a", "2.9", 1},   {"15.03", "15.03", 0},
        {"15.3", "15.03", 0}, {"1", "1.0", 0},     {"1.0.1", "1.0", 1}, {"", "0.1", -1},
    };
    for (const auto& c : cases) {
        const int order = compareFirmwareVersions(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    }
    for (const char* name : {"", ".", "..", "../Surface", "a/b", "a\\b"})
        EXPECT_FALSE(isFirmwareFolderName(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(isFirmwareFolderName(QStringLiteral("Surface S4")));
}

TEST(IdentityReplies, GiveVersionAndSerialOnlyWhenTheyHoldThem)
{
    const std::string full = replyText(identityReply({0x01, 0x05, 0x00, 0x03}, kUnitSerial));
    EXPECT_EQ(versionFromInquiryResponse(*deviceWithReply(full), 11), QStringLiteral("15.03"));
    EXPECT_EQ(versionFromInquiryResponse(*deviceWithReply(full), 34), QString()); // past the end
    EXPECT_EQ(versionFromInquiryResponse(*deviceWithReply(full), -1), QString());
    EXPECT_EQ(serialFromInquiryResponse(*deviceWithReply(full)), QString::fromLatin1(kUnitSerial));
    // Two parts give "12.0a"; zero bytes add no serial character.
    const std::string noSerial = replyText(identityReply({0x01, 0x02, 0x00, 0x0a}, ""));
    EXPECT_EQ(versionFromInquiryResponse(*deviceWithReply(noSerial), 11), QStringLiteral("12.0a"));
    EXPECT_EQ(serialFromInquiryResponse(*deviceWithReply(noSerial)), QString());
    // Foreign or short replies, and none.
    const std::string foreign =
        replyText({0xF0, 0x7D, 0x00, 0x06, 0x02, 0, 0, 0, 0, 0, 0, 1, 5, 0, 3, 0, 0xF7});
    const std::string shortReply = replyText({0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0xF7});
    for (const std::string& text : {foreign, shortReply}) {
        EXPECT_EQ(versionFromInquiryResponse(*deviceWithReply(text), 11), QString());
        EXPECT_EQ(serialFromInquiryResponse(*deviceWithReply(text)), QString());
    }
    EXPECT_EQ(versionFromInquiryResponse(zulIdentifiedDevice("x", "x"), 11), QString());
}

TEST(SerialNumberForm, FollowsTheConfiguredTemplate)
{
    // The wildcard that stands in without a configured argument.
    EXPECT_TRUE(MidiDeviceControl::isValidSerial("[0-9A-F]{4}", QStringLiteral("A1ABCD9999123EF")));
    const struct
    {
        const char* serial;
        bool valid;
    } cases[] = {
        {kUnitSerial, true},
        {"A1ABCD9999123EF", false},
        {"a1abcd2378123ef", false},
        {"A1ABCD2378123EF0", false},
        {"A1ABCD2378123E", false},
        {"B1ABCD2378123EF", false},
        {"", false},
        {"A1ABCD2378123EF\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiDeviceControl::isValidSerial("2378", c.serial), c.valid) << c.serial;
}

// A host on the in-process sequencer with the known-devices file, the firmware root and the
// scripted programs.
class MidiDeviceControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QByteArray xml = "<Devices><IdRequest message=\"7E 7F 06 01\"/>";
        for (const char* name : {kSurface, "Pad Two"})
            xml += QByteArray("<Device realName=\"") + name +
                   "\"><class name=\"midi\"><property name=\"DeviceInquiryResponse\" value=\"7E ?? "
                   "06 02 00 20 35 " +
                   (name == kSurface ? "11" : "12") + "\"/></class></Device>";
        ASSERT_TRUE(dir.writeFile("KnownDevices.xml", xml + "</Devices>"));
        describeFirmware(kSurface, "15.03", "");
    }
    void TearDown() override
    {
        control.reset();
        host.reset();
    }

    void describeFirmware(const char* device, const char* version, const char* minVersion)
    {
        const QString folder = QStringLiteral("Firmware/") + QString::fromLatin1(device);
        ASSERT_TRUE(dir.writeFile(folder + "/image.bin", "\x01"));
        ASSERT_TRUE(dir.writeFile(
            folder + "/firmware.json",
            QByteArray("{\"version\":\"") + version + "\",\"min-version\":\"" + minVersion +
                "\",\"filename\":\"image.bin\",\"type\":\"bin\",\"start-sysex\":[\"x\"],"
                "\"write-serial\":true,\"serial-sysex-start\":\"" +
                kSerialStart + "\"}"));
    }
    int plugController(const char* name, const Bytes& reply)
    {
        const int client = sequencer->addClient(name);
        sequencer->addPort(client, name, kReadable | kWritable, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        sequencer->setIdentityResponder(client, 0, reply);
        return client;
    }
    void startHost()
    {
        host = zul::make_ref<zulHost>(
            zulHost::Settings{{"UserDataDir", dir.path().toStdString()},
                              {"KnownDeviceList", dir.filePath("KnownDevices.xml").toStdString()}},
            map.get());
        host->setMidiSequencer(sequencer);
        host->init(QStringLiteral("1.0.0"));
        auto* midi =
            dynamic_cast<LinuxMidiDeviceIdentifier*>(host->deviceIdentifier()->midiIdentifier());
        ASSERT_NE(midi, nullptr);
        midi->setTimings(0, 400);
    }
    void startControl()
    {
        if (!host)
            startHost();
        control = zul::make_ref<MidiDeviceControl>(
            nullptr, map.get(), host, dir.filePath("Firmware"), "2378", [this] { ++quitStarts; });
    }
    QString text(const char* name)
    {
        const auto string = map->getProperty(std::string("/MidiDeviceControl/") + name)
                                ->translatorAs<StringTranslator>();
        return string ? string->string() : QStringLiteral("(none)");
    }
    QStringList missingList()
    {
        return map->getProperty("/MidiDeviceControl/MissingDeviceList")
            ->translatorAs<StringListTranslator>()
            ->entries();
    }

    qbtest::TempDir dir;
    ScriptedPrograms programs;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    std::shared_ptr<MemorySequencer> sequencer = std::make_shared<MemorySequencer>();
    zul::refptr<zulHost> host;
    zul::refptr<MidiDeviceControl> control;
    int quitStarts = 0;
};

TEST_F(MidiDeviceControlTest, AControllerInDfuModeQuitsIntoTheUpdaterBeforeAnythingElse)
{
    const struct
    {
        const char* output;
        bool dfu;
    } cases[] = {
        {"Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-1\", alt=0, "
         "name=\"@Internal Flash  /0x08000000/04*016Kg\", serial=\"3573\"\n",
         true},
        {"dfu-util 0.11\n  Found DFU: [0483:df11] alt=0, name=\"x\", serial=\"1\"\n", false},
        {"dfu-util 0.11\nFound Runtime: [0483:5740] alt=0, name=\"x\", serial=\"1\"\n", false},
    };
    plugController("S4 MIDI", identityReply({0x01, 0x05, 0x00, 0x03}, kUnitSerial));
    startHost();
    for (const auto& c : cases) {
        quitStarts = 0;
        programs.write("dfu.txt", c.output);
        startControl();
        EXPECT_EQ(control->quitStarted(), c.dfu) << c.output;
        EXPECT_EQ(quitStarts, c.dfu ? 1 : 0);
        // The quit comes before the identification: no version is read then.
        EXPECT_EQ(text(kSurface), c.dfu ? QString() : QStringLiteral("15.03"));
        control.reset();
        map->getProperty("/MidiDeviceControl/" + std::string(kSurface))
            ->setState(State::makeString(""));
    }
}

TEST_F(MidiDeviceControlTest, VersionsDecideTheUpdate)
{
    const struct
    {
        const char* description;
        const char* minVersion;
        bool update;
    } cases[] = {
        {"15.03", "", false},      // the same version
        {"15.04", "", true},       // older controller
        {"15.02", "", true},       // any difference counts
        {"15.10", "15.04", false}, // too old to update
        {"15.10", "15.03", true},
    };
    plugController("S4 MIDI", identityReply({0x01, 0x05, 0x00, 0x03}, kUnitSerial));
    programs.setUnitSerial(kUnitSerial);
    startHost();
    for (const auto& c : cases) {
        quitStarts = 0;
        describeFirmware(kSurface, c.description, c.minVersion);
        startControl();
        EXPECT_EQ(text(kSurface), QStringLiteral("15.03"));
        EXPECT_EQ(control->quitStarted(), c.update) << c.description << " " << c.minVersion;
        control.reset();
    }
}

struct SerialCase
{
    const char* name;
    const char* controller;
    const char* unit;
    const char* setenv; // recorded arguments of fw_setenv, empty: not run
    bool sentToController;
    const char* deviceSerial;
    const char* stmSerial;
};

void PrintTo(const SerialCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiDeviceControlSerials : public MidiDeviceControlTest,
                                 public ::testing::WithParamInterface<SerialCase>
{
};

TEST_P(MidiDeviceControlSerials, AValidSerialIsCopiedWhereItIsMissing)
{
    const SerialCase& c = GetParam();
    const int surface =
        plugController("S4 MIDI", identityReply({0x01, 0x05, 0x00, 0x03}, c.controller));
    programs.setUnitSerial(c.unit);
    startHost();
    zulMidiInDevice* input = host->deviceManager()->midiInDevice("Midi::In::S4 MIDI");
    ASSERT_NE(input, nullptr);
    const zulDeviceCallback* receiver = input->callback();
    ASSERT_NE(receiver, nullptr); // the host opened it
    startControl();
    EXPECT_FALSE(control->quitStarted());
    EXPECT_TRUE(control->missingDeviceNames() == QStringList{"Pad Two"});

    EXPECT_EQ(programs.read("setenv.log"), QByteArray(c.setenv));
    std::vector<Bytes> sent = sequencer->received(surface, 0);
    ASSERT_FALSE(sent.empty()); // the identity request
    sent.erase(sent.begin());
    if (c.sentToController) {
        Bytes expected{0xF0, 0x00, 0x20, 0x35, 0x12};
        for (const char ch : std::string(c.unit))
            expected.push_back(static_cast<unsigned char>(ch));
        expected.push_back(0x00);
        expected.push_back(0xF7);
        EXPECT_EQ(sent, std::vector<Bytes>{expected});
    } else {
        EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(text("DeviceSerialNumber"), QString::fromLatin1(c.deviceSerial));
    EXPECT_EQ(text("StmSerialNumber"), QString::fromLatin1(c.stmSerial));
    // The control surface keeps its receiver.
    EXPECT_EQ(input->callback(), receiver);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, MidiDeviceControlSerials,
    ::testing::Values(
        SerialCase{"Agreeing", kUnitSerial, kUnitSerial, "", false, kUnitSerial, kUnitSerial},
        SerialCase{"ControllerWins", kOtherSerial, kUnitSerial, "serial# A10F0F2378FFFFF\n", false,
                   kOtherSerial, kOtherSerial},
        SerialCase{"UnitHasNone", kOtherSerial, "", "serial# A10F0F2378FFFFF\n", false,
                   kOtherSerial, kOtherSerial},
        SerialCase{"ControllerHasNone", "", kUnitSerial, "", true, kUnitSerial, kUnitSerial},
        SerialCase{"NeitherIsValid", "A1XYZ", "garbage", "", false, "garbage", "A1XYZ"}),
    [](const ::testing::TestParamInfo<SerialCase>& info) { return info.param.name; });

TEST_F(MidiDeviceControlTest, MissingControllersAreListedAtTheTimeoutAndFoundLater)
{
    plugController("S4 MIDI", identityReply({0x01, 0x05, 0x00, 0x03}, kUnitSerial));
    programs.setUnitSerial(kUnitSerial);
    startControl();
    EXPECT_EQ(control->missingDeviceNames(), QStringList{"Pad Two"});
    EXPECT_TRUE(missingList().isEmpty());
    control->timeOut();
    EXPECT_EQ(missingList(), QStringList{"Pad Two ()"});

    // A controller plugged in later is found by the check that the list change queues.
    plugController("Pad MIDI", {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x35, 0x12, 0xF7});
    auto* midi = dynamic_cast<MidiDeviceEnumerator*>(
        host->deviceManager()->enumeratorOfType(zulDeviceEnumerator::Midi));
    ASSERT_NE(midi, nullptr);
    midi->updateDevices();
    QElapsedTimer timer;
    timer.start();
    while (!control->missingDeviceNames().isEmpty() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(control->missingDeviceNames().isEmpty());
    EXPECT_EQ(missingList(), QStringList{"Pad Two ()"});
    // The short reply holds no version.
    EXPECT_EQ(text("Pad Two"), QString());
}

TEST_F(MidiDeviceControlTest, SwitchingStartFirmwareUpdateOnQuits)
{
    startControl();
    const auto start = map->getProperty("/MidiDeviceControl/StartFirmwareUpdate")
                           ->translatorAs<TwoStateTranslator>();
    ASSERT_TRUE(start);
    EXPECT_EQ(control->missingDeviceNames(), (QStringList{kSurface, "Pad Two"}));
    EXPECT_FALSE(control->quitStarted());
    start->setState(true);
    EXPECT_TRUE(control->quitStarted());
    EXPECT_EQ(quitStarts, 1);
    start->setState(false);
    start->setState(true);
    EXPECT_EQ(quitStarts, 1);
}

} // namespace
