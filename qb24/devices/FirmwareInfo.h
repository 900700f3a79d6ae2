// FirmwareInfo: the description of one controller model's firmware package ("firmware.json" in
// the folder named after the device inside the firmware root), with the reader of that file, the
// comparison of version texts and the version and serial number read from a device's identity
// reply ("InquiryResponse" attribute of an identified device). Plain data and free functions,
// used by the MIDI device control on the idle thread; safe on any thread.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

class zulIdentifiedDevice;

struct FirmwareInfo
{
    // The image kinds of "type".
    enum Type : int {
        Unset = -1,
        Dfu = 0,
        Bin = 1,
    };

    QString version;
    // Absolute path of the firmware image ("filename" taken relative to the description's folder).
    QString filePath;
    int type = Unset;
    QStringList altNames;
    QString stopCommand;
    QString minVersion;
    QStringList startSysExNames;
    QString deviceToFlash;
    bool writeSerial = false;
    // Blank-separated hexadecimal bytes that open the serial-number System Exclusive.
    QString serialSysExStart;
};

// Reads "firmware.json" in `folder` into `info`. True when the description is complete; a missing
// or unreadable file answers false silently, a malformed one with a warning. `info` changes only
// on success. A missing firmware image is only warned about.
bool readFirmwareInfo(FirmwareInfo& info, const QDir& folder);

// Compares two version texts component by component ("." separated), each component read as a
// hexadecimal number (a component that is not one counts as 0, a missing one as 0): negative when
// a is older than b, 0 when equal, positive when newer. So 1.10 is newer than 1.9.
int compareFirmwareVersions(const QString& a, const QString& b);

// Whether a device name can name a folder inside the firmware root: not empty, no path separator,
// not "." or "..".
bool isFirmwareFolderName(const QString& name);

// The firmware version in the device's identity reply, from the four parts starting at `offset`
// ("01 05 00 03" gives "15.03"); empty when the reply is missing, is no identity reply (fewer than
// 16 parts, or parts 1 and 3 not "7e" and "06") or lacks one of the four parts. A part that is
// not hexadecimal reads as 0.
QString versionFromInquiryResponse(const zulIdentifiedDevice& device, int offset);

// The serial number in the device's identity reply: parts 20 to 34 as characters (a zero byte or
// a part that is not hexadecimal adds nothing); empty unless the reply has more than 35 parts and
// is an identity reply.
QString serialFromInquiryResponse(const zulIdentifiedDevice& device);
