#include "app/BrellixScheme.h"

#include <QDir>

BrellixScheme::BrellixScheme(StateNode* parent, StateMap* stateMap, const QString& skinDirectory)
    : StateNode(parent, "Scheme", stateMap, StateNode::AddToParent)
{
    setSkinDirectory(skinDirectory);
}

BrellixScheme::~BrellixScheme() = default;

void BrellixScheme::setSkinDirectory(const QString& skinDirectory)
{
    if (!skinDirectory.isEmpty())
        m_skinDirectory = skinDirectory;
    QStringList names;
    const QDir schemes(QDir(m_skinDirectory).filePath(QStringLiteral("Schemes")));
    for (const QString& file :
         schemes.entryList({QStringLiteral("*.scheme")}, QDir::Files, QDir::Name))
        names.append(file.left(file.size() - int(sizeof(".scheme") - 1)));
    m_schemes = names;
}
