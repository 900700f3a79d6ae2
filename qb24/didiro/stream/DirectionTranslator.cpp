#include "didiro/stream/DirectionTranslator.h"

namespace {

double identity(double x, double)
{
    return x;
}

double mirror(double x, double pivot)
{
    return (pivot - x) + pivot;
}

double inverseMirror(double x, double pivot)
{
    return pivot - (x - pivot);
}

} // namespace

DirectionTranslator::DirectionTranslator() : m_map(&identity), m_inverseMap(&identity) {}

DirectionTranslator::~DirectionTranslator() = default;

void DirectionTranslator::setMode(int mode, double pivot)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == Forward) {
        m_map = &identity;
        m_inverseMap = &identity;
    } else if (mode == Mirrored) {
        m_pivot = pivot;
        m_map = &mirror;
        m_inverseMap = &inverseMirror;
    }
}
