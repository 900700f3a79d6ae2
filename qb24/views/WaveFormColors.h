// WaveFormColors: the six colours of the scrolling waveform, the height and the colour colour of
// its low, mid and high band. A plain value, copied between the GUI and the render thread.
#pragma once

#include <QColor>

struct WaveFormColors
{
    QColor heightLow = QColor::fromRgbF(0, 0, 0.4, 0.8);
    QColor heightMid = QColor::fromRgbF(0, 0.3, 0.8, 0.75);
    QColor heightHigh = QColor::fromRgbF(0.5, 0.85, 1, 1);
    QColor colorLow = QColor::fromRgbF(0.9, 0.9, 1, 1);
    QColor colorMid = QColor::fromRgbF(0.5, 0.5, 1, 1);
    QColor colorHigh = QColor::fromRgbF(0.2, 0.2, 1, 1);
};
