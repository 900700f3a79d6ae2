// Encodes test audio with Debian's ffmpeg program (a WAV written by the test into FLAC, MP3 ...):
// "ffmpeg -nostdin -v error -y -i input <arguments> output". Any thread; blocks until it ends.
#pragma once

#include <QString>
#include <QStringList>

namespace qbtest {

// False (with ffmpeg's error text in `error`) when ffmpeg fails or takes longer than two minutes.
bool ffmpegEncode(const QString& input, const QString& output, const QStringList& arguments,
                  QString* error = nullptr);

} // namespace qbtest
