// BrellixSkin: the node "/GUI/Skin". Decides which skin folder is in force (the option "skindir",
// "/Configuration/Skin", the user setting "Skin"; the built-in skins under ":/Skins" or the folder
// named by BRELLIX_GUI_SKINS_DIRECTORY), gives the main window the URL of its "main.qml", and
// publishes the choice of skin in "Select"; a new selection is stored, the schemes follow and
// skinChanged() makes the main window reload. Ends the program when no skin can be found.
// Idle thread; the observer runs on the thread that changed "Select".
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QUrl>

class BrellixScheme;
class StateMap;

class BrellixSkin : public QObject, public StateNode
{
    Q_OBJECT

public:
    // Default of the user setting "Skin" and the fallback folder name.
    static constexpr const char* kDefaultSkin = "ZULDJ";

    BrellixSkin(StateNode* parent, StateMap* stateMap);
    ~BrellixSkin() override;

    // Creates the "Select" property (the sub-folders of ":/Skins", selected: the setting "Skin").
    void createSelectProperty();

    QDir skinDirectory() const;
    QUrl mainQmlUrl() const;
    BrellixScheme* scheme() const { return m_scheme.get(); }

    // Property::Observer: a new entry of "Select" is stored and applied.
    void stateChanged(Property* property) override;

signals:
    void skinChanged();

private:
    zul::refptr<StateMap> m_stateMap;
    zul::refptr<BrellixScheme> m_scheme;
    QString m_currentSkinName;
    zul::refptr<Property> m_select;
};
