// BrellixScheme: the colour-scheme node "/GUI/Skin/Scheme" of the skin in force. Keeps the skin
// folder and lists its schemes ("Schemes/*.scheme"); reading and applying scheme files is added
// by the colour-scheme work. Idle thread.
#pragma once

#include "statemap/tree/StateNode.h"

#include <QString>
#include <QStringList>

class StateMap;

class BrellixScheme : public StateNode
{
public:
    BrellixScheme(StateNode* parent, StateMap* stateMap, const QString& skinDirectory);
    ~BrellixScheme() override;

    // Keeps the folder and lists its schemes again.
    void setSkinDirectory(const QString& skinDirectory);
    QString skinDirectory() const { return m_skinDirectory; }
    // The scheme names (file names without ".scheme"), sorted.
    QStringList schemes() const { return m_schemes; }

private:
    QString m_skinDirectory;
    QStringList m_schemes;
};
