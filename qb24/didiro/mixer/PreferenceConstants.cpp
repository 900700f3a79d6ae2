#include "didiro/mixer/PreferenceConstants.h"

#include <cmath>
#include <limits>

namespace PreferenceConstants {

namespace {
// Built before main() so that every reader sees them complete.
const QString kOn = QStringLiteral("On");
const QString kOff = QStringLiteral("Off");
const std::string kApplication = "Application";
const std::string kUser = "User";
const std::vector<int> kTempoSteps = {0, 1, 2, 3, 5, 10, 15};
const QStringList kKeyModes = {QStringLiteral("Match"), QStringLiteral("Compatible")};
const int kCompatibleIndex = int(kKeyModes.indexOf(QStringLiteral("Compatible")));
const char* const kColourNames[12] = {"#2b84ef", "#02c63e", "#2b84ef", "#02c63e",
                                      "#2b84ef", "#02c63e", "#2b84ef", "#02c63e",
                                      "#2b84ef", "#2b84ef", "#02c63e", "#02c63e"};
} // namespace

const QString& onValue()
{
    return kOn;
}

const QString& offValue()
{
    return kOff;
}

bool isOn(const QString& text)
{
    return text == kOn;
}

const std::string& applicationProfileName()
{
    return kApplication;
}

const std::string& userProfileName()
{
    return kUser;
}

const std::vector<int>& tempoToleranceSteps()
{
    return kTempoSteps;
}

bool tempoFilterRange(double tempo, int stepIndex, int& lowest, int& highest)
{
    if (stepIndex < 0 || stepIndex >= int(kTempoSteps.size()) || !std::isfinite(tempo))
        return false;
    const double rounded = std::trunc(tempo + 0.5);
    if (std::fabs(rounded) > double(std::numeric_limits<int>::max() / 2))
        return false;
    const int centre = int(rounded);
    const int n = kTempoSteps[size_t(stepIndex)];
    lowest = centre - n;
    highest = centre + n;
    return true;
}

const QStringList& keyMatchingModes()
{
    return kKeyModes;
}

int compatibleModeIndex()
{
    return kCompatibleIndex;
}

const std::array<QColor, 12>& defaultProfileColours()
{
    static const std::array<QColor, 12> colours = [] {
        std::array<QColor, 12> c;
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = QColor(QString::fromLatin1(kColourNames[i]));
        return c;
    }();
    return colours;
}

} // namespace PreferenceConstants
