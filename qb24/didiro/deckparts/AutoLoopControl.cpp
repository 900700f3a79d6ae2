#include "didiro/deckparts/AutoLoopControl.h"

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char* const kLabels[AutoLoopControl::SizeCount] = {"1/32", "1/16", "1/8", "1/4", "1/2", "1",
                                                         "2",    "4",    "8",   "16",  "32",  "64"};
// The selector's index when the preference names no size.
constexpr int kDefaultIndex = 7;

// A listed size matches a loop length exactly, or within the relative tolerance when both are
// non-zero and differ in magnitude.
bool sizeMatches(double size, double length)
{
    const double diff = std::fabs(size - length);
    if (diff < 2.220446049250313e-16)
        return true;
    const double a = std::fabs(size), b = std::fabs(length);
    if (a == b || a == 0.0 || b == 0.0)
        return size == length;
    return diff / std::max(a, b) <= AutoLoopControl::SizeTolerance;
}

} // namespace

AutoLoopControl::AutoLoopControl(StateNode* parent, StateMap* map, int deckIndex)
    : RefcountedStateNode(parent, std::string(), map)
{
    Q_UNUSED(deckIndex);
    incrementRefCount();
    for (int i = 0; i < SizeCount; ++i) {
        m_lamps[size_t(i)] =
            createProperty("SetAutoLoopState" + std::to_string(i + 1),
                           State::makeTwoState(false, false, "Off", "On", false), Force);
    }
    QStringList labels;
    for (const char* label : kLabels)
        labels << QString::fromLatin1(label);
    int index = kDefaultIndex;
    if (map) {
        zul::refptr<Property> pref =
            map->findProperty("/Client/Preferences/Profile/Application/DefaultLoopSize");
        if (zul::refptr<StringListTranslator> list =
                pref ? pref->translatorAs<StringListTranslator>()
                     : zul::refptr<StringListTranslator>()) {
            const int found = labels.indexOf(list->string());
            if (found >= 0)
                index = found;
        }
    }
    m_index =
        createProperty("AutoLoopIndex", State::makeStringList(index, index, labels, false), Force);
    decrementRefCount();
}

AutoLoopControl::~AutoLoopControl() = default;

double AutoLoopControl::sizeInBeats(int index)
{
    return std::ldexp(0.03125, index);
}

int AutoLoopControl::autoLoopIndex() const
{
    zul::refptr<StringListTranslator> list = m_index ? m_index->translatorAs<StringListTranslator>()
                                                     : zul::refptr<StringListTranslator>();
    return list ? list->index() : -1;
}

bool AutoLoopControl::isLampOn(int index) const
{
    if (index < 0 || index >= SizeCount || !m_lamps[size_t(index)])
        return false;
    zul::refptr<TwoStateTranslator> t = m_lamps[size_t(index)]->translatorAs<TwoStateTranslator>();
    return t && t->state();
}

void AutoLoopControl::updateAutoLoopLeds(const zulDj::LoopRegion& region)
{
    int match = -1;
    double length = 0.0;
    if (region.active) {
        length = (region.startSet && region.endSet) ? region.end - region.start : 0.0;
        for (int i = 0; i < SizeCount; ++i) {
            if (sizeMatches(sizeInBeats(i), length)) {
                match = i;
                break;
            }
        }
    }
    for (int i = 0; i < SizeCount; ++i) {
        if (zul::refptr<TwoStateTranslator> lamp =
                m_lamps[size_t(i)] ? m_lamps[size_t(i)]->translatorAs<TwoStateTranslator>()
                                   : zul::refptr<TwoStateTranslator>()) {
            if (lamp->state() != (i == match))
                lamp->setState(i == match);
        }
    }
    if (!region.active || !m_index)
        return;
    zul::refptr<StringListTranslator> selector = m_index->translatorAs<StringListTranslator>();
    if (!selector)
        return;
    if (selector->editable() != (match >= 0))
        selector->setEditable(match >= 0);
    int index = match;
    if (index < 0) {
        if (!(length > 0.0) || !std::isfinite(length)) {
            index = 1;
        } else {
            const double nearest = std::round(std::log2(length));
            index = std::pow(2.0, nearest + 1.0) >= 64.0
                        ? SizeCount - 1
                        : std::clamp(static_cast<int>(nearest) + 6, 0, SizeCount - 1);
        }
    }
    selector->setIndex(index);
}
