// Records what other JACK clients play: a JACK client of the test's own whose input ports are
// connected to the output ports of the program under test, writing into buffers sized up front.
// The server is the one JACK_DEFAULT_SERVER names (qbtest::JackServer sets it). The process
// callback runs on JACK's thread; everything else on the test's thread.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace qbtest {

class JackCapture
{
public:
    // `channels` input ports, room for `maxSeconds` of audio at the server's rate.
    explicit JackCapture(int channels = 2, double maxSeconds = 120.0);
    ~JackCapture();

    // Opens the client and activates it; false when no server answers.
    bool open(const QString& clientName = QStringLiteral("qbtest-capture"));
    void close();
    int sampleRate() const { return m_sampleRate; }

    // Output ports of other clients (full names, "client:port").
    QStringList outputPorts() const;
    // Connects the output ports whose full names contain `nameFragment`, in the server's order,
    // to the capture inputs (first match to input 1 ...). Returns the number connected.
    int connectFrom(const QString& nameFragment);

    // Starts recording from an empty buffer; stop() ends it. Recording ends by itself when full.
    void start();
    void stop();
    // Frames recorded so far.
    size_t frames() const { return m_frames.load(std::memory_order_acquire); }
    // Waits (processing no events) until `count` frames are recorded or `timeoutMs` passed.
    bool waitForFrames(size_t count, int timeoutMs) const;
    // A copy of one channel's recorded samples.
    std::vector<float> channel(int index) const;

private:
    static int process(unsigned int nframes, void* self);

    int m_channels;
    double m_maxSeconds;
    int m_sampleRate = 0;
    size_t m_capacity = 0;
    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_ports;
    std::vector<std::vector<float>> m_buffers;
    std::atomic<size_t> m_frames{0};
    std::atomic<bool> m_recording{false};
};

} // namespace qbtest
