// writeTrackIds: hands universal track ids to a 64-bit integer array property such as the
// analysis queue's input ("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue"), giving the
// property its kind when it has none yet. On the caller's thread.
#pragma once

#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/tree/Property.h"

#include <QVector>

#include <cstdint>

inline void writeTrackIds(const zul::refptr<Property>& property, const QVector<int64_t>& ids)
{
    if (!property)
        return;
    if (const auto array = property->translatorAs<Int64ArrayTranslator>())
        array->setArray(ids);
    else
        property->setState(Int64ArrayTranslator::makeState(ids));
}
