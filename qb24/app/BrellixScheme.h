// BrellixScheme: the colour-scheme node "/GUI/Skin/Scheme" of the skin in force. The skin's
// colours are properties under "/Scheme/..." that its QML reads; a scheme is a text file
// "<skin>/Schemes/<name>.scheme" with one line per colour ("<state path> <colour>"). The node
// lists the schemes of the skin in "Select", loads the chosen one into the state map (remembered
// in the user setting "Scheme") and offers, through its properties, to save the colours to a file
// ("Save"), to create a scheme from the default colours ("New"), to store the current colours
// under a name ("Duplicate"), to delete ("Delete") and to overwrite ("ApplyChange") the selected
// scheme; "Default" is never deleted or overwritten. Files are written whole (a temporary file
// renamed over the old one); names that would leave the Schemes folder and lines that would set
// anything outside "/Scheme/" are refused with a warning. Used on the idle thread: the observer
// runs inside the property change that triggered it, and the operations chain through further
// property changes in that same call.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QString>
#include <QStringList>

class StateMap;

class BrellixScheme : public StateNode
{
public:
    // The protected scheme every shipped skin has.
    static constexpr const char* kDefaultScheme = "Default";
    // Most bytes of a scheme file that are read.
    static constexpr qint64 kMaxSchemeFileSize = 1024 * 1024;

    BrellixScheme(StateNode* parent, StateMap* stateMap, const QString& skinDirectory);
    ~BrellixScheme() override;

    // Keeps the folder (an empty path keeps the current one) and lists its schemes again; selects
    // the scheme of the setting "Scheme" (else "Default"), which loads it.
    void setSkinDirectory(const QString& skinDirectory);
    QString skinDirectory() const { return m_skinDirectory; }
    // The scheme names (file names without ".scheme"), sorted without regard to case.
    QStringList schemes() const { return m_schemeNames; }

    // Reads a scheme file into the map: every line "<key> <colour>" with a key under "/Scheme/"
    // gives prefix + key that colour (a property holding a text keeps it; a line whose colour
    // names no colour, or whose key lies outside "/Scheme/", is skipped with a warning). Keys
    // whose value matches `pattern` whole are collected into `listProperty` (when given) as a
    // string list. False when the file cannot be opened. `warn` false: skipped lines are not
    // reported (a second pass over the same file).
    static bool loadSchemeFile(const QString& path, StateMap* map, const QString& prefix,
                               Property* listProperty, const QString& pattern, bool warn = true);
    // Writes the colours listed in "/Scheme/children" ("<path>\t#aarrggbb" lines) into `path`,
    // whole or not at all; false when it could not be written.
    static bool writeSchemeFile(const QString& path, StateMap* map);

    // Property::Observer: the node's operations.
    void stateChanged(Property* property) override;

private:
    void createProperties();
    void onSelect();
    void onSave();
    void onNew();
    void onDuplicate();
    void onDelete();
    void onApplyChange();
    QString schemeFilePath(const QString& name) const;

    QString m_skinDirectory;
    QStringList m_schemeNames;
    zul::refptr<Property> m_colorList;
    zul::refptr<Property> m_select;
    zul::refptr<Property> m_save;
    zul::refptr<Property> m_new;
    zul::refptr<Property> m_duplicate;
    zul::refptr<Property> m_delete;
    zul::refptr<Property> m_applyChange;
};
