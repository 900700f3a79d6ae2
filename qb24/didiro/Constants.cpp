#include "didiro/Constants.h"

#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

Constants::Constants(StateMap* stateMap) : m_stateMap(stateMap), m_prefix("/Constants/") {}

Constants::~Constants() = default;

bool Constants::limiterActive() const
{
    if (!m_stateMap)
        return true;
    // Looked up without creating the property: a constant that was never loaded stays absent.
    zul::refptr<Property> constant = m_stateMap->findProperty(m_prefix + "LimiterActive");
    auto text =
        constant ? constant->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    if (!text)
        return true;
    return text->string().toLower() == QLatin1String("true");
}
