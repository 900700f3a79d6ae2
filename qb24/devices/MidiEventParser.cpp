#include "devices/MidiEventParser.h"

#include "tables/LoggingCategories.h"

#include <QDebug>

#include <alsa/asoundlib.h>

#include <cerrno>

MidiEventParser::MidiEventParser(std::size_t bufferSize) : m_bufferSize(bufferSize)
{
    snd_midi_event_t* parser = nullptr;
    const int result = snd_midi_event_new(bufferSize, &parser);
    if (result < 0 || !parser) {
        qCWarning(lcDevicemanagerMidi())
            << "Couldn't create MIDI event parser with size" << bufferSize
            << "because:" << snd_strerror(result < 0 ? result : -ENOMEM);
        return;
    }
    snd_midi_event_init(parser);
    m_handle = parser;
}

MidiEventParser::~MidiEventParser()
{
    if (m_handle)
        snd_midi_event_free(m_handle);
}

int MidiEventParser::resizeBuffer(std::size_t newSize)
{
    if (!m_handle)
        return -EINVAL;
    const int result = snd_midi_event_resize_buffer(m_handle, newSize);
    if (result >= 0)
        m_bufferSize = newSize;
    return result < 0 ? result : 0;
}
