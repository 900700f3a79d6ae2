#include "app/BrellixLocalization.h"

#include "statemap/translators/StringListTranslator.h"

#include <QSettings>

BrellixLocalization::BrellixLocalization(StateNode* parent, StateMap* stateMap)
    : StateNode(parent, "Localization", stateMap, StateNode::AddToParent)
{}

BrellixLocalization::~BrellixLocalization() = default;

void BrellixLocalization::stateChanged(Property* property)
{
    // Only a language list, when one is set up, is stored as the setting "Language".
    if (!m_language || property != m_language.get())
        return;
    auto list = m_language->translatorAs<StringListTranslator>();
    if (!list)
        return;
    QSettings().setValue(QStringLiteral("Language"), m_languageCodes.value(list->string()));
}
