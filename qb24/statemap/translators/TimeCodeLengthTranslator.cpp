#include "statemap/translators/TimeCodeLengthTranslator.h"

TimeCodeLengthTranslator::TimeCodeLengthTranslator(Property* owner) : TimeCodeTranslator(owner) {}

TimeCodeLengthTranslator::~TimeCodeLengthTranslator() = default;

QString TimeCodeLengthTranslator::string() const
{
    const Position pos = position();
    return pos.valid ? format(pos.bar, pos.beat, pos.tick) : QString();
}

QString TimeCodeLengthTranslator::beatText() const
{
    const Position pos = position();
    return pos.valid ? QString::number(pos.beat) : QString();
}

QString TimeCodeLengthTranslator::barText() const
{
    const Position pos = position();
    return pos.valid ? QString::number(pos.bar) : QString();
}
