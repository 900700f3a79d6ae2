#include "statemap/tree/TranslatorFactory.h"

#include <QByteArray>
#include <QUrl>

#include <cstring>

State TranslatorFactory::createDefaultState(int32_t type)
{
    switch (type) {
    case 0: return State::makeNormalizedFloat("%.0f", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    case 1: return State::makeTwoState(false, false, "No", "Yes", false);
    case 3: return State::makeActionTrigger("Off", "On");
    case 4: return State::makeStringListFromBytes(0, 0, QByteArray(), 0, true, nullptr);
    case 7: return State::makeDeltaAction();
    case 8: return State::createEmptyString();
    case 10: return State::makeInteger(-16777216, 16777216);
    case 27: return State::makeUrl(QUrl(), false, true);
    default: return State();
    }
}

void TranslatorFactory::clearChangeHeader(const State& state, uint8_t* payload)
{
    if (!payload)
        return;
    const int32_t size = state.size();
    auto clearWords = [&] {
        if (size >= 8)
            std::memset(payload, 0, 8);
    };
    auto clearHeader = [&] {
        clearWords();
        if (size >= State::HeaderSize) {
            payload[State::TakeOverFlagOffset] = 1;
            payload[State::ShowSoftOffset] = 0;
        }
    };
    switch (state.type()) {
    case 0:
    case 7:
    case 11: clearHeader(); break;
    case 1:
    case 2:
    case 3:
        clearHeader();
        if (size >= 160)
            std::memset(payload + 156, 0, 4);
        break;
    case 4: clearWords(); break;
    default: break;
    }
}
