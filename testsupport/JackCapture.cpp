#include "testsupport/JackCapture.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qbtest {

JackCapture::JackCapture(int channels, double maxSeconds)
    : m_channels(channels), m_maxSeconds(maxSeconds)
{}

JackCapture::~JackCapture()
{
    close();
}

bool JackCapture::open(const QString& clientName)
{
    close();
    jack_status_t status{};
    m_client = jack_client_open(clientName.toUtf8().constData(), JackNoStartServer, &status);
    if (!m_client)
        return false;
    m_sampleRate = int(jack_get_sample_rate(m_client));
    m_capacity = size_t(m_maxSeconds * m_sampleRate);
    m_buffers.assign(size_t(m_channels), std::vector<float>(m_capacity, 0.0f));
    m_ports.clear();
    for (int c = 0; c < m_channels; ++c) {
        const QByteArray name = "in_" + QByteArray::number(c + 1);
        jack_port_t* port = jack_port_register(m_client, name.constData(), JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsInput, 0);
        if (!port) {
            close();
            return false;
        }
        m_ports.push_back(port);
    }
    jack_set_process_callback(m_client, &JackCapture::process, this);
    if (jack_activate(m_client) != 0) {
        close();
        return false;
    }
    return true;
}

void JackCapture::close()
{
    if (!m_client)
        return;
    jack_deactivate(m_client);
    jack_client_close(m_client);
    m_client = nullptr;
    m_ports.clear();
}

QStringList JackCapture::outputPorts() const
{
    QStringList names;
    if (!m_client)
        return names;
    const char** ports =
        jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    const QString own = QString::fromUtf8(jack_get_client_name(m_client)) + QLatin1Char(':');
    for (const char** p = ports; p && *p; ++p) {
        const QString name = QString::fromUtf8(*p);
        if (!name.startsWith(own))
            names << name;
    }
    if (ports)
        jack_free(ports);
    return names;
}

int JackCapture::connectFrom(const QString& nameFragment)
{
    int connected = 0;
    for (const QString& source : outputPorts()) {
        if (connected >= m_channels)
            break;
        if (!source.contains(nameFragment))
            continue;
        if (jack_connect(m_client, source.toUtf8().constData(),
                         jack_port_name(m_ports[size_t(connected)])) == 0)
            ++connected;
    }
    return connected;
}

void JackCapture::start()
{
    m_recording.store(false, std::memory_order_release);
    m_frames.store(0, std::memory_order_release);
    m_recording.store(true, std::memory_order_release);
}

void JackCapture::stop()
{
    m_recording.store(false, std::memory_order_release);
}

bool JackCapture::waitForFrames(size_t count, int timeoutMs) const
{
    // The capture has no wake-up of its own: poll the frame counter at the server's period.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (frames() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<float> JackCapture::channel(int index) const
{
    if (index < 0 || index >= int(m_buffers.size()))
        return {};
    const size_t n = frames();
    return std::vector<float>(m_buffers[size_t(index)].begin(),
                              m_buffers[size_t(index)].begin() + long(n));
}

int JackCapture::process(unsigned int nframes, void* self)
{
    auto* capture = static_cast<JackCapture*>(self);
    if (!capture->m_recording.load(std::memory_order_acquire))
        return 0;
    const size_t start = capture->m_frames.load(std::memory_order_relaxed);
    const size_t n = std::min<size_t>(nframes, capture->m_capacity - start);
    for (size_t c = 0; c < capture->m_ports.size(); ++c) {
        const auto* in =
            static_cast<const float*>(jack_port_get_buffer(capture->m_ports[c], nframes));
        std::copy(in, in + n, capture->m_buffers[c].begin() + long(start));
    }
    capture->m_frames.store(start + n, std::memory_order_release);
    if (start + n >= capture->m_capacity)
        capture->m_recording.store(false, std::memory_order_release);
    return 0;
}

} // namespace qbtest
