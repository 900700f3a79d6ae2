// Version bindings read from real sources under a stand-in unit root (BENCHTEST_ROOT): USB
// device files, a device-tree property, shell commands and a player program that prints its
// version; the factory's list of labels.
#include "Didiro/TestAppCommon/VersionInfoBinding.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace version_binding_test {

using NX::String;

void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

// An 18-byte USB device descriptor with the IDs and the device release.
std::string Descriptor(uint16_t vendor, uint16_t product, uint16_t release)
{
    std::string d(18, '\0');
    d[0] = 18;
    d[1] = 1;
    d[8] = static_cast<char>(vendor & 0xFF);
    d[9] = static_cast<char>(vendor >> 8);
    d[10] = static_cast<char>(product & 0xFF);
    d[11] = static_cast<char>(product >> 8);
    d[12] = static_cast<char>(release & 0xFF);
    d[13] = static_cast<char>(release >> 8);
    return d;
}

template <class T>
std::pair<bool, std::string> Query(const T& source)
{
    NX::RCPtr<NX::LVersionInfoBinding<T>> binding(new NX::LVersionInfoBinding<T>(source));
    String text("untouched");
    const bool found = binding->GetVersion(text);
    return {found, text.GetString()};
}

class VersionBindings : public testing::Test
{
protected:
    void SetUp() override { setenv("BENCHTEST_ROOT", root.Path().c_str(), 1); }
    void TearDown() override { unsetenv("BENCHTEST_ROOT"); }
    nxtest::TempFolder root;
};

TEST_F(VersionBindings, UsbDescriptorFilesAndDeviceTreeProperties)
{
    const NX::BindToUSBDeviceDescriptor controller{"midiControllerFirmwareVersionLabel", 0x1209,
                                                   0x800A};
    EXPECT_EQ(Query(controller), std::make_pair(false, std::string("UNKNOWN")));
    // Short files, other devices, hidden names and folders are passed over.
    Write(root.File("dev/bus/usb/001/001"), Descriptor(0x1D6B, 0x0002, 0x0510));
    Write(root.File("dev/bus/usb/001/002"), Descriptor(0x1209, 0x800A, 0x0123).substr(0, 12));
    Write(root.File("dev/bus/usb/001/.003"), Descriptor(0x1209, 0x800A, 0x0999));
    mkdir(root.File("dev/bus/usb/002").c_str(), 0755);
    mkdir(root.File("dev/bus/usb/002/004").c_str(), 0755);
    EXPECT_EQ(Query(controller), std::make_pair(false, std::string("UNKNOWN")));
    Write(root.File("dev/bus/usb/003/005"), Descriptor(0x1209, 0x800A, 0x1A05));
    EXPECT_EQ(Query(controller), std::make_pair(true, std::string("110.05 (1A05)")));
    EXPECT_STREQ(NX::VersionInfoBindingFactory::FormatDeviceRelease(0x0123).GetString(),
                 "01.23 (0123)");

    const NX::BindToFileContent revision{"wm55BoardHardwareRevisionLabel",
                                         "/sys/firmware/devicetree/base/solvane,wm55-pcb-rev"};
    EXPECT_EQ(Query(revision), std::make_pair(false, std::string("UNKNOWN")));
    Write(root.File("sys/firmware/devicetree/base/solvane,wm55-pcb-rev"), std::string("2\0x", 3));
    EXPECT_EQ(Query(revision), std::make_pair(true, std::string("2")));
}

TEST_F(VersionBindings, CommandsTheirStatusAndTheBuiltInList)
{
    const struct
    {
        const char* command;
        bool found;
        const char* text;
    } cases[] = {
        {"printf '  \\t1.2.3 \\r\\n'", true, "1.2.3"},
        {"no-such-version-tool-here", false, "UNKNOWN"},
        {"exit 3", true, ""},
        {"printf 'two\\nlines\\n'", true, "two\nlines"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(NX::BindToCommandOutput{"label", c.command}),
                  std::make_pair(c.found, std::string(c.text)))
            << c.command;

    // The player under the unit root prints its version; the factory's binding runs it.
    Write(root.File("usr/Korvel/QB24"),
          "#!/bin/sh\n[ \"$1\" = -v ] && echo ' QB24 4.2.1' || exit 1\n", 0755);
    NX::VersionInfoBindingFactory& factory = NX::VersionInfoBindingFactory::GetInstance();
    NX::RCPtrArray<NX::LIVersionInfoBinding, 1, 0> bindings = factory.GetBindings();
    const std::vector<std::string> labels = {
        "midiControllerFirmwareVersionLabel", "controlSurfaceHardwareRevisionLabel",
        "socVariantLabel",                    "wifiBluetoothModuleLabel",
        "touchPanelFirmwareVersionLabel",     "linuxKernelVersionLabel",
        "deviceSoftwareVersionLabel",         "wm55BoardHardwareRevisionLabel",
        "testAppVersionLabel"};
    ASSERT_EQ(bindings.GetCount(), static_cast<int>(labels.size()));
    for (int i = 0; i < bindings.GetCount(); ++i)
        EXPECT_EQ(std::string(bindings[i]->GetLabelName().GetString()), labels[i]) << i;
    String text;
    EXPECT_TRUE(bindings[6]->GetVersion(text));
    EXPECT_STREQ(text.GetString(), "QB24 4.2.1");
    EXPECT_TRUE(bindings[8]->GetVersion(text));
    EXPECT_STREQ(text.GetString(), "1.0.19");
    EXPECT_TRUE(bindings[1]->GetVersion(text));
    EXPECT_STREQ(text.GetString(), "N/A");

    factory.AddBinding(NX::RCPtr<NX::LIVersionInfoBinding>(
        new NX::LVersionInfoBinding<NX::BindToFixedVersion>({"motorFirmwareVersionLabel", "7"})));
    EXPECT_EQ(factory.GetBindings().GetCount(), 10);
    EXPECT_EQ(bindings.GetCount(), 9); // the copy handed out before
}

} // namespace version_binding_test
