#include "app/TextAbbreviation.h"

namespace {

bool isVowel(QChar c)
{
    const QChar lower = c.toLower();
    return lower == QLatin1Char('a') || lower == QLatin1Char('e') || lower == QLatin1Char('i') ||
           lower == QLatin1Char('o') || lower == QLatin1Char('u');
}

// Every blank followed by a character becomes that character in upper case; the search goes on
// at the replaced character, so "a b c" becomes "aBC".
QString joinWords(QString text)
{
    int at = text.indexOf(QLatin1Char(' '));
    while (at >= 0 && at + 1 < text.size()) {
        text.replace(at, 2, text.at(at + 1).toUpper());
        at = text.indexOf(QLatin1Char(' '), at);
    }
    return text;
}

} // namespace

QString abbreviateStep(const QString& text, int& stage)
{
    if (stage < 1) {
        stage = 1;
        const QString simplified = text.simplified();
        if (simplified != text)
            return simplified;
    }
    if (stage < 2) {
        stage = 2;
        const QString joined = joinWords(text);
        if (joined != text)
            return joined;
    }
    if (stage <= 2) {
        for (int i = text.size() - 1; i >= 0; --i) {
            if (isVowel(text.at(i)))
                return QString(text).remove(i, 1);
        }
        stage = 3;
    }
    if (text.isEmpty())
        return text;
    return QString(text).remove(text.size() / 2, 1);
}
