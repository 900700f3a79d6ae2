// AnalysisRequest: the start command of one analysis as the analyzer reads it, the analysis
// options record followed by the track's path in UTF-8, with its checks. A plain value; any
// thread.
#pragma once

#include "didiro/trackdata/AnalysisOptions.h"

#include <QByteArray>
#include <QString>

struct AnalysisRequest
{
    AnalysisOptions options;
    QString path;

    // The request of a start payload. A payload shorter than the options, with no path, a
    // path that is not valid UTF-8 or holds a NUL, tempo limits that are not positive or not in
    // order, or flag bytes other than 0 and 1 is refused: false, with the reason in `error`.
    static bool parse(const QByteArray& payload, AnalysisRequest& request, QString* error);
};
