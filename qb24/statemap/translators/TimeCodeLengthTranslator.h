// Translator of musical lengths (type code 19): the bar, beat and tick of a time code read as a
// length and shown as counted ("0| 0| 000" is nothing). Threads as for TimeCodeTranslator.
#pragma once

#include "statemap/translators/TimeCodeTranslator.h"

class TimeCodeLengthTranslator : public TimeCodeTranslator
{
    Q_OBJECT

public:
    explicit TimeCodeLengthTranslator(Property* owner);
    ~TimeCodeLengthTranslator() override;

    QString string() const override;
    QString beatText() const override;
    QString barText() const override;
};
