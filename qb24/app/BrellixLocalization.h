// BrellixLocalization: the node "/GUI/Localization", reserved for the choice of language. Built
// empty (no language property, no languages). Idle thread.
#pragma once

#include "statemap/tree/StateNode.h"

#include <QMap>
#include <QString>

class StateMap;

class BrellixLocalization : public StateNode
{
public:
    BrellixLocalization(StateNode* parent, StateMap* stateMap);
    ~BrellixLocalization() override;

    void stateChanged(Property* property) override;

private:
    QMap<QString, QString> m_languageCodes;
    zul::refptr<Property> m_language;
};
