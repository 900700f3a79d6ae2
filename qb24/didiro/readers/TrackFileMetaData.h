// The record that MetaDataReader fills for one audio file: tag fields, audio properties,
// format-specific fields, album art and the markers of other DJ software. Plain value.
#pragma once

#include "didiro/readers/SeratoMarkers.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct TrackFileMetaData
{
    QString text0; // not filled by the tag reader
    QString artist;
    QString title;
    QString album;
    QString trackNumber;
    QString bpm;
    QString key;
    QString text7; // not filled by the tag reader
    QString genre;
    QString length; // whole seconds
    QString comment;
    QString fileType; // file name suffix, upper case
    QString bitrate;  // kbit/s
    QString year;
    QString label;
    QString composer;
    QString remixer;
    QString fileName;
    QString sampleRate; // Hz
    QString bitDepth;   // WAV and AIFF
    QString channels;
    QString codec; // "AAC", "ALAC", "AIFFC" or the MPEG version code
    QString lumarayId;
    QString fileBytes;

    QByteArray albumArt; // JPEG, longer side 512 pixels, or empty
    std::vector<SeratoCue> cues;
    std::vector<SeratoLoop> loops;
};
