#include "statemap/tree/SimpleFilter.h"

SimpleFilter::SimpleFilter(bool answer) : m_answer(answer) {}

bool SimpleFilter::checkStateOperation(StateChannel::MessageType, const State&)
{
    return answer();
}
