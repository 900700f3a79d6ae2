// LinuxMidiDeviceIdentifier: MIDI identification over the ALSA ports of the device manager. Each
// output port is sent the identity requests of the known-devices file; the input port that answers
// with a System Exclusive message is its partner, and the answer is matched against the response
// patterns of the known MIDI devices (a later match overrides an earlier one) to give the device
// its name, attributes and class properties. Without known MIDI devices the ports are paired by
// name. Devices identified by an answer in an earlier run are kept without asking them again
// while their ports are listed. Runs on the idle thread and blocks it: every borrowed input port
// costs a settling pause (200 ms), every silent output port the reply wait (1000 ms).
#pragma once

#include "devices/midiDeviceIdentifier.h"
#include "statemap/base/refptr.h"

#include <string>
#include <vector>

class zulDeviceIdentifier;
class zulDeviceManager;

class LinuxMidiDeviceIdentifier : public midiDeviceIdentifier
{
public:
    static constexpr int kSettleMs = 200;
    static constexpr int kReplyWaitMs = 1000;

    // `requests`: the identity request texts, sent in this order to every output port.
    LinuxMidiDeviceIdentifier(zulDeviceManager* deviceManager, zulDeviceIdentifier* identifier,
                              std::vector<std::string> requests);
    ~LinuxMidiDeviceIdentifier() override;

    std::vector<zul::refptr<zulIdentifiedDevice>> identify() override;
    void setForceIdentification(bool force) override { m_force = force; }

    // The pause after borrowing an input port and the time an output port has to answer (tests).
    void setTimings(int settleMs, int replyWaitMs);

    std::vector<zul::refptr<zulIdentifiedDevice>> lastResult() const { return m_result; }

private:
    std::vector<zul::refptr<zulIdentifiedDevice>>
    pairByName(const std::vector<std::string>& portNames) const;
    std::vector<zul::refptr<zulIdentifiedDevice>>
    pairByIdentity(const std::vector<std::string>& portNames);
    void matchReply(zulIdentifiedDevice& device, const std::vector<unsigned char>& reply) const;

    zul::refptr<zulDeviceManager> m_deviceManager;
    zulDeviceIdentifier* m_identifier;
    std::vector<std::string> m_requests;
    std::vector<zul::refptr<zulIdentifiedDevice>> m_result;
    bool m_force = false;
    int m_settleMs = kSettleMs;
    int m_replyWaitMs = kReplyWaitMs;
};
