// PreferenceConstants: constants that controls of several subsystems share: the two values of
// on/off preferences, the names of the two preference profiles, the default profile colours, and
// the library filter box's tempo tolerance steps and key-matching modes. Built once, read-only,
// any thread.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace PreferenceConstants {

// "On" and "Off": the choices of an on/off preference, in this order.
const QString& onValue();
const QString& offValue();
// An on/off preference is on exactly when its text is "On" (case-sensitive).
bool isOn(const QString& text);

// "Application" and "User".
const std::string& applicationProfileName();
const std::string& userProfileName();

// Tempo tolerances of the tempo filter in beats per minute: 0, 1, 2, 3, 5, 10, 15.
const std::vector<int>& tempoToleranceSteps();
// The whole tempos a tempo filter around a track's tempo covers with the tolerance step at
// stepIndex: from round(tempo) - N to round(tempo) + N (round = add 0.5 and truncate). False for
// a step index outside the list or a tempo that is not finite.
bool tempoFilterRange(double tempo, int stepIndex, int& lowest, int& highest);

// "Match", "Compatible".
const QStringList& keyMatchingModes();
// The position of "Compatible" in the key-matching modes: 1.
int compatibleModeIndex();

// The twelve default colours of the profile colour preferences, in declaration order: four
// pairs of blue and green, then blue, blue, green, green.
const std::array<QColor, 12>& defaultProfileColours();

} // namespace PreferenceConstants
