#include "Didiro/TestAppCommon/VersionInfoBinding.h"

#include "Diagnostics/DebugTracer.h"
#include "Didiro/WM55Common/ExternalCommand.h"
#include "Didiro/WM55Common/Platform/UnitPaths.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NX {

namespace version_binding {

constexpr const char* kUnknown = "UNKNOWN";

// The 18-byte device descriptor of a USB device file; false when fewer bytes can be read.
bool ReadDeviceDescriptor(const std::string& path, uint8_t (&descriptor)[18])
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    size_t got = 0;
    while (got < sizeof descriptor) {
        const ssize_t n = read(fd, descriptor + got, sizeof descriptor - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == sizeof descriptor;
}

// The regular files of a folder in listing order, without the hidden ones.
std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = folder + "/" + entry->d_name;
            struct stat info;
            if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                files.push_back(path);
        }
        closedir(dir);
    }
    return files;
}

} // namespace version_binding

template <>
bool LVersionInfoBinding<BindToUSBDeviceDescriptor>::GetVersion(String& out)
{
    out = version_binding::kUnknown;
    for (const char* bus : {"/dev/bus/usb/001", "/dev/bus/usb/002", "/dev/bus/usb/003"}) {
        for (const std::string& file :
             version_binding::ListFiles(WM55::UnitPath(bus).GetString())) {
            uint8_t d[18];
            if (!version_binding::ReadDeviceDescriptor(file, d))
                continue;
            const uint16_t vendor = static_cast<uint16_t>(d[8] | (d[9] << 8));
            const uint16_t product = static_cast<uint16_t>(d[10] | (d[11] << 8));
            if (vendor == vendorID && product == productID) {
                out = VersionInfoBindingFactory::FormatDeviceRelease(
                    static_cast<uint16_t>(d[12] | (d[13] << 8)));
                return true;
            }
        }
    }
    return false;
}

template <>
bool LVersionInfoBinding<BindToMidiInquiryHwRevision>::GetVersion(String& out)
{
    // The MIDI identity inquiry comes with the MIDI test units; until then no device answers.
    DebugTracer::GetInstance().TraceLine(1, "No MIDI inquirer for %s", labelName.GetString());
    out = "N/A";
    return true;
}

template <>
bool LVersionInfoBinding<BindToCommandOutput>::GetVersion(String& out)
{
    ExternalCommand command(commandLine);
    command.Execute();
    out = version_binding::kUnknown;
    const int status = command.GetExitStatus();
    if (status < 0 || status == 0x7F00)
        return false;
    out = command.GetOutput().Trim();
    return true;
}

template <>
bool LVersionInfoBinding<BindToFileContent>::GetVersion(String& out)
{
    std::ifstream in(WM55::UnitPath(path.GetString()).GetString(), std::ios::binary);
    if (!in) {
        out = version_binding::kUnknown;
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) {
        out = version_binding::kUnknown;
        return false;
    }
    out = content.substr(0, content.find('\0')).c_str();
    return true;
}

template <>
bool LVersionInfoBinding<BindToFixedVersion>::GetVersion(String& out)
{
    out = version;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Factory

VersionInfoBindingFactory& VersionInfoBindingFactory::GetInstance()
{
    static VersionInfoBindingFactory factory;
    return factory;
}

VersionInfoBindingFactory::VersionInfoBindingFactory()
{
    CreateBuiltInBindings();
}

String VersionInfoBindingFactory::FormatDeviceRelease(uint16_t v)
{
    return String::Format("%d%d.%d%d (%04hX)", (v >> 12) & 0xF, (v >> 8) & 0xF, (v >> 4) & 0xF,
                          v & 0xF, v);
}

void VersionInfoBindingFactory::CreateBuiltInBindings()
{
    static const BindToUSBDeviceDescriptor usb[] = {
        {"midiControllerFirmwareVersionLabel", 0x1209, 0x800A}};
    static const BindToMidiInquiryHwRevision midi[] = {{"controlSurfaceHardwareRevisionLabel", 0}};
    // The player's path is a unit path: it is resolved when the table is made.
    const std::string player = std::string(WM55::UnitPath(WM55::kPlayerProgramPath).GetString());
    const BindToCommandOutput commands[] = {
        {"socVariantLabel", "cat /sys/devices/platform/*gpu/gpuinfo | sed -n -e "
                            "'/r0p0/s/.*/not W/p' -e '/r1p0/s/.*/W/p'"},
        {"wifiBluetoothModuleLabel",
         "cat /sys/devices/platform/ff0d0000.dwmmc/mmc_host/mmc*/mmc*\\:000*/mmc*\\:000*\\:1/device "
         "| sed -n -e '/0x4335/s/.*/AP6335/p' -e '/0xa9bf/s/.*/AP6255/p' | head -n 1"},
        {"touchPanelFirmwareVersionLabel",
         "modprobe i2c-dev && ilitekv1.1 -i /dev/i2c-4 41 | grep -o "
         "'[0-9]\\{1,2\\}\\.[0-9]\\{1,2\\}\\.[0-9]\\{1,2\\}\\.[0-9]\\{1,2\\}'"},
        {"linuxKernelVersionLabel", "uname -r"},
        {"deviceSoftwareVersionLabel", (player + " -v").c_str()},
    };
    static const BindToFileContent files[] = {
        {"wm55BoardHardwareRevisionLabel", "/sys/firmware/devicetree/base/solvane,wm55-pcb-rev"}};
    static const BindToFixedVersion fixed[] = {{"testAppVersionLabel", "1.0.19"}};

    for (const auto& source : usb)
        mBindings.Add(new LVersionInfoBinding<BindToUSBDeviceDescriptor>(source));
    for (const auto& source : midi)
        mBindings.Add(new LVersionInfoBinding<BindToMidiInquiryHwRevision>(source));
    for (const auto& source : commands)
        mBindings.Add(new LVersionInfoBinding<BindToCommandOutput>(source));
    for (const auto& source : files)
        mBindings.Add(new LVersionInfoBinding<BindToFileContent>(source));
    for (const auto& source : fixed)
        mBindings.Add(new LVersionInfoBinding<BindToFixedVersion>(source));
}

RCPtrArray<LIVersionInfoBinding, 1, 0> VersionInfoBindingFactory::GetBindings()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBindings;
}

void VersionInfoBindingFactory::AddBinding(const RCPtr<LIVersionInfoBinding>& binding)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBindings.Add(binding);
}

} // namespace NX
