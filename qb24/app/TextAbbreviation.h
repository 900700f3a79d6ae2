// One step of shortening a text that is too wide for its place (track and list names in the user
// interface). The caller keeps the stage between steps: -1 or 0 nothing done yet, 1 blanks
// simplified, 2 words joined, 3 no vowel left (final). Each step changes the text when it can:
// it simplifies the blanks, then joins the words ("deep house mix" -> "deepHouseMix"), then
// removes the last vowel, and when none is left it removes the middle character once and stops.
// Stateless; any thread.
#pragma once

#include <QString>

QString abbreviateStep(const QString& text, int& stage);
