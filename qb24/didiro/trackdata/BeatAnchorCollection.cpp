#include "didiro/trackdata/BeatAnchorCollection.h"

#include "didiro/trackdata/nan_cast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using Anchors = BeatAnchorCollection::Anchors;

double beatKey(const BeatAnchor& a)
{
    return static_cast<double>(a.beatIndex);
}

double sampleKey(const BeatAnchor& a)
{
    return a.samplePosition;
}

// The segment search shared by both directions, over every anchor but the last. Every comparison
// is made on doubles, so NaN falls through to the second-last anchor without undefined order.
template <class Key>
Anchors::const_iterator findSegment(const Anchors& a, double x, Key key) noexcept
{
    const auto first = a.begin();
    const auto secondLast = a.end() - 2;
    if (x <= key(*first))
        return first;
    if (x > key(*secondLast))
        return secondLast;
    const auto upper = std::upper_bound(
        first, a.end() - 1, x, [&key](double v, const BeatAnchor& b) { return v < key(b); });
    return upper - 1;
}

double samplesPerBeat(Anchors::const_iterator p) noexcept
{
    return ((p + 1)->samplePosition - p->samplePosition) /
           static_cast<double>(p->beatsToNextAnchor);
}

// A number of beats by which an edit moves anchors; beat counts are 32-bit, so anything beyond
// that range is an overflow (and would overflow the 64-bit arithmetic that follows).
int64_t beatShift(int64_t value)
{
    constexpr int64_t limit = int64_t(1) << 34;
    if (value <= -limit)
        throw boost::numeric::negative_overflow();
    if (value >= limit)
        throw boost::numeric::positive_overflow();
    return value;
}

// A beat count between two anchors, which must be at least 1 and fit 32 bits.
uint32_t beatCount(int64_t value)
{
    if (value < 1 || value > int64_t(std::numeric_limits<uint32_t>::max()))
        throw std::invalid_argument("beat grid edit would leave a segment without beats");
    return static_cast<uint32_t>(value);
}

void requireUsable(const Anchors& anchors)
{
    if (!BeatAnchorCollection::isUsable(anchors))
        throw std::invalid_argument("beat grid edit would leave an unusable grid");
}

} // namespace

BeatAnchorCollection::BeatAnchorCollection()
    : m_anchors(placeholderAnchors()), m_analyzedAnchors(m_anchors)
{}

BeatAnchorCollection::BeatAnchorCollection(Anchors anchors)
    : m_anchors(isUsable(anchors) ? std::move(anchors) : placeholderAnchors()),
      m_analyzedAnchors(m_anchors)
{}

BeatAnchorCollection::BeatAnchorCollection(Anchors anchors, Anchors analyzedAnchors)
    : m_anchors(isUsable(anchors) ? std::move(anchors) : placeholderAnchors()),
      m_analyzedAnchors(isUsable(analyzedAnchors) ? std::move(analyzedAnchors)
                                                  : placeholderAnchors())
{}

bool BeatAnchorCollection::setAnchors(Anchors anchors)
{
    if (!isUsable(anchors))
        return false;
    m_anchors = std::move(anchors);
    return true;
}

bool BeatAnchorCollection::setAnalyzedAnchors(Anchors anchors)
{
    if (!isUsable(anchors))
        return false;
    m_analyzedAnchors = std::move(anchors);
    return true;
}

BeatAnchorCollection::Anchors BeatAnchorCollection::placeholderAnchors()
{
    return {BeatAnchor{-1.0, -4, 4, 0}, BeatAnchor{1.0, 0, 0, 0}};
}

bool BeatAnchorCollection::isUsable(const Anchors& anchors)
{
    if (anchors.size() < 2)
        return false;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const BeatAnchor& a = anchors[i];
        if (!std::isfinite(a.samplePosition))
            return false;
        if (i + 1 < anchors.size()) {
            const BeatAnchor& next = anchors[i + 1];
            if (a.beatsToNextAnchor == 0 || !(next.samplePosition > a.samplePosition) ||
                next.beatIndex <= a.beatIndex)
                return false;
        }
    }
    return true;
}

Anchors::const_iterator
BeatAnchorCollection::getAnchorIteratorBeforeBeatPosition(double beat) const noexcept
{
    return findSegment(m_anchors, beat, beatKey);
}

Anchors::const_iterator
BeatAnchorCollection::getAnchorIteratorBeforeSamplePosition(double sample) const noexcept
{
    return findSegment(m_anchors, sample, sampleKey);
}

double BeatAnchorCollection::samplePositionForBeat(const Anchors& anchors, double beat) noexcept
{
    const auto p = findSegment(anchors, beat, beatKey);
    return snapToInteger(p->samplePosition +
                         samplesPerBeat(p) * (beat - static_cast<double>(p->beatIndex)));
}

double BeatAnchorCollection::getSamplePositionForBeatPosition(double beat) const noexcept
{
    return samplePositionForBeat(m_anchors, beat);
}

double BeatAnchorCollection::getBeatPositionForSamplePosition(double sample) const noexcept
{
    const auto p = findSegment(m_anchors, sample, sampleKey);
    return snapToInteger((sample - p->samplePosition) / samplesPerBeat(p) +
                         static_cast<double>(p->beatIndex));
}

double BeatAnchorCollection::bpmAtBeatPosition(double beat, double sampleRate) const noexcept
{
    const auto p = getAnchorIteratorBeforeBeatPosition(beat);
    return sampleRate * 60.0 / samplesPerBeat(p);
}

double BeatAnchorCollection::snapToInteger(double r) noexcept
{
    const double b = r + 0.5;
    // Beyond 2^63 (and for NaN) there is no integer to snap to.
    constexpr double limit = 9223372036854775808.0;
    if (!(std::fabs(b) < limit))
        return r;
    // The whole 64-bit value, so that positions of any track length snap alike.
    const double n = static_cast<double>(static_cast<int64_t>(std::trunc(b)));
    constexpr double epsilon = 2.220446049250313e-16; // 2^-52
    if (r * epsilon >= std::fabs(r - n))
        return n;
    return r;
}

int64_t BeatAnchorCollection::setConstantTempo(double bpm, double length, double sampleRate)
{
    if (!(std::isfinite(bpm) && bpm > 0.0 && std::isfinite(sampleRate) && sampleRate > 0.0))
        throw std::invalid_argument(
            "setConstantTempo needs a positive, finite tempo and sample rate");
    Anchors a = m_anchors;
    const double s0 = samplePositionForBeat(a, 0.0);
    const double spb = 60.0 / bpm * sampleRate;

    // A constant tempo needs only the first and the last anchor; anchors between them would break
    // the order of the rewritten grid.
    if (a.size() > 2)
        a.erase(a.begin() + 1, a.end() - 1);
    BeatAnchor& first = a.front();
    BeatAnchor& last = a.back();
    const double oldFirst = first.samplePosition;
    first.samplePosition = s0 - 4.0 * spb;

    int64_t beats = zul::checkedTruncateToInt64((length - oldFirst) / spb);
    if (beats < 0)
        beats = 0;
    if (beats >= int64_t(std::numeric_limits<uint32_t>::max()))
        throw boost::numeric::positive_overflow();
    const uint32_t n = static_cast<uint32_t>(beats) + 1;
    first.beatsToNextAnchor = n;
    last.beatIndex = first.beatIndex + n;
    last.samplePosition = first.samplePosition + n * spb;

    alignFirstAnchor(a);
    const int64_t removed = trimToLength(a, length);
    requireUsable(a);
    m_anchors = std::move(a);
    return removed;
}

void BeatAnchorCollection::alignFirstAnchor()
{
    Anchors a = m_anchors;
    alignFirstAnchor(a);
    requireUsable(a);
    m_anchors = std::move(a);
}

int64_t BeatAnchorCollection::trimToLength(double length)
{
    Anchors a = m_anchors;
    const int64_t removed = trimToLength(a, length);
    requireUsable(a);
    m_anchors = std::move(a);
    return removed;
}

void BeatAnchorCollection::alignFirstAnchor(Anchors& a)
{
    BeatAnchor& first = a[0];
    const double bar = (a[1].samplePosition - first.samplePosition) / first.beatsToNextAnchor * 4.0;
    double aligned = std::fmod(first.samplePosition, bar);
    if (aligned >= 0.0)
        aligned -= bar;
    if (!std::isfinite(aligned))
        throw zul::nan_cast();
    const int64_t k =
        beatShift(zul::checkedTruncateToInt64(std::floor((aligned - first.samplePosition) / bar)));
    first.samplePosition = aligned;
    first.beatsToNextAnchor = beatCount(int64_t(first.beatsToNextAnchor) - 4 * k);
    for (size_t i = 1; i < a.size(); ++i)
        a[i].beatIndex -= 4 * k;
}

int64_t BeatAnchorCollection::trimToLength(Anchors& a, double length)
{
    BeatAnchor& last = a.back();
    BeatAnchor& secondLast = a[a.size() - 2];
    const double beat =
        (last.samplePosition - secondLast.samplePosition) / secondLast.beatsToNextAnchor;
    const int64_t t =
        beatShift(zul::checkedTruncateToInt64(std::floor((last.samplePosition - length) / beat)));
    secondLast.beatsToNextAnchor = beatCount(int64_t(secondLast.beatsToNextAnchor) - t);
    last.samplePosition -= t * beat;
    last.beatIndex -= t;
    return t;
}
