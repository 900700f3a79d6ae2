#include "didiro/deckcontrol/DeckSubMixControl.h"

#include "statemap/tree/StateMap.h"

#include <QString>

namespace {

const char* const kVolumeFormat = "%1/Volume%2";
const char* const kDualFilterFormat = "%1/DualFilter%2";
const char* const kMeterFormat = "%1/Meter%2";

std::string format(const char* pattern, const QString& first, int second)
{
    return QString::fromLatin1(pattern).arg(first).arg(second).toStdString();
}

} // namespace

DeckSubMixControl::DeckSubMixControl(StateNode* deckNode, StateMap* stateMap, int deckIndex)
    : RefcountedStateNode(deckNode, "SubMix", stateMap), m_deckIndex(deckIndex)
{
    if (!stateMap)
        return;
    const QString path = QString::fromStdString(getPath());
    for (int k = 1; k <= kChannelCount; ++k) {
        m_volumes.emplace_back(stateMap->getRedirectProperty(format(kVolumeFormat, path, k)));
        m_dualFilters.emplace_back(
            stateMap->getRedirectProperty(format(kDualFilterFormat, path, k)));
        m_meters.emplace_back(stateMap->getRedirectProperty(format(kMeterFormat, path, k)));
    }
}

DeckSubMixControl::~DeckSubMixControl()
{
    m_meters.clear();
    m_dualFilters.clear();
    m_volumes.clear();
}

void DeckSubMixControl::updateRedirects()
{
    const int type = deckType();
    if (type != 0 && type != 1)
        return;
    const int deck = m_deckIndex + 1;
    for (int k = 1; k <= kChannelCount && k <= static_cast<int>(m_volumes.size()); ++k) {
        QString volume, dualFilter, meter;
        if (type == 0) {
            const QString channel =
                QStringLiteral("/Didiro/Deck%1/Track/SubMix/Channel%2").arg(deck).arg(k);
            volume = channel + QStringLiteral("/Volume/Level");
            dualFilter = channel + QStringLiteral("/DualFilter/Cutoff");
            meter = channel + QStringLiteral("/Meter/VolumeMeter");
        } else {
            const QString bus = QStringLiteral("/Didiro/Deck%1/Sampler/Bus%2").arg(deck).arg(k);
            volume = bus + QStringLiteral("Level");
            dualFilter = bus + QStringLiteral("Cutoff");
            meter = bus + QStringLiteral("Meter");
        }
        const size_t i = static_cast<size_t>(k - 1);
        m_volumes[i]->redirect(volume.toStdString());
        m_dualFilters[i]->redirect(dualFilter.toStdString());
        m_meters[i]->redirect(meter.toStdString());
    }
}

zul::refptr<RedirectProperty>
DeckSubMixControl::at(const std::vector<zul::refptr<RedirectProperty>>& list, int channel)
{
    if (channel < 1 || channel > static_cast<int>(list.size()))
        return zul::refptr<RedirectProperty>();
    return list[static_cast<size_t>(channel - 1)];
}

zul::refptr<RedirectProperty> DeckSubMixControl::volume(int channel) const
{
    return at(m_volumes, channel);
}

zul::refptr<RedirectProperty> DeckSubMixControl::dualFilter(int channel) const
{
    return at(m_dualFilters, channel);
}

zul::refptr<RedirectProperty> DeckSubMixControl::meter(int channel) const
{
    return at(m_meters, channel);
}
