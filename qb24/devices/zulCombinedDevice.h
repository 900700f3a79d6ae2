// zulCombinedDevice: one output device and one input device run as a single audio stream. Keeps
// the contained devices, the primary device (whose rate and size it reports) and the running flag,
// and applies a change of sample rate or buffer size to every contained device with the stream
// stopped. Configured on the idle thread only; the audio thread reads the primary device's rate.
#pragma once

#include "devices/zulAudioDevice.h"
#include "devices/zulDeviceEvents.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <list>
#include <vector>

class zulCombinedDevice : public zul::refcounted, public zulDeviceObserver
{
public:
    zulCombinedDevice();
    // Unregisters from the contained devices. Does not touch the stream: the owner stops it first.
    ~zulCombinedDevice() override;

    // Contained devices of type 1 (outputs) / 0 (inputs), in order of addition.
    virtual std::list<zul::refptr<zulDevice>> outputDevices() const;
    virtual std::list<zul::refptr<zulDevice>> inputDevices() const;
    // Combined-device flags; answers 0.
    virtual int flags() const { return 0; }
    // Refuses a rate that is not supported; otherwise applies it to every contained audio device,
    // stopping and restarting a running stream around the change.
    virtual bool setSampleRate(unsigned int rate);
    // The base has no upsampling: false, no effect.
    virtual bool setUpsamplingRate(unsigned int rate);
    virtual bool setBufferSize(unsigned int frames);
    // The primary device's rate; 44100 without primary device.
    virtual unsigned int sampleRate() const;
    virtual unsigned int upsamplingRate() const { return sampleRate(); }
    // The primary device's size; 512 without primary device.
    virtual unsigned int bufferSize() const;
    virtual std::vector<unsigned int> supportedSampleRates() const = 0;
    virtual std::vector<unsigned int> supportedUpsamplingRates() const { return {}; }
    virtual std::vector<unsigned int> supportedBufferSizes() const = 0;
    virtual bool isSampleRateSupported(unsigned int rate) const;
    virtual bool isUpsamplingRateSupported(unsigned int rate) const;
    virtual bool isBufferSizeSupported(unsigned int frames) const;
    virtual bool hasDevice(zulDevice* device) const;
    // Whether the device is the one the stream currently runs on (the primary device in the base).
    virtual bool isCurrentDevice(zulDevice* device) const
    {
        return device && m_primaryDevice.get() == device;
    }
    virtual bool isRunning() const { return m_running; }
    // No effect.
    virtual void reset() {}
    // Base start: opens every contained audio device and marks the device running.
    virtual bool start();
    // Base stop: closes every contained audio device and clears the running flag.
    virtual void stop();
    // The primary device's option (0 without one).
    virtual int setOption(int key, int value);
    virtual void showControlPanel();
    // Adds a device (once), keeping a running stream running; with setAsPrimary (bit 0) it
    // becomes the primary device, also when it was contained already. False when it was
    // contained already.
    virtual bool addDevice(zulDevice* device, int setAsPrimary);
    // Drops the device; only while stopped. True when the list became shorter.
    virtual bool removeDevice(zulDevice* device);

    zul::refptr<zulDevice> primaryDevice() const { return m_primaryDevice; }
    std::list<zul::refptr<zulDevice>> containedDevices() const { return m_containedDevices; }

    // zulDeviceObserver: devices send no events this device needs.
    void deviceChanged(zulDeviceObserverEventType type, zulDeviceObservable* observable) override;

protected:
    // Whether a settings change must stop and restart the device; the running flag in the base.
    virtual bool isActive() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

private:
    std::list<zul::refptr<zulDevice>> m_containedDevices;
    zul::refptr<zulDevice> m_primaryDevice;
    bool m_running = false;
};
