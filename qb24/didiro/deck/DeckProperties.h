// Small typed accessors of deck properties shared by the track deck control and its child
// controls: each reads or writes one property through its translator and does nothing (or
// answers a neutral value) when the property is missing or has another kind. Any thread: setters
// send requests through the state map.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class ExternalControllerTranslator;

namespace deckprops {

ExternalControllerTranslator* external(const zul::refptr<Property>& property);
// A controller-driven property whose last change carries a change type above 4: only a
// presentation attribute changed (5 the editable flag, 8 flashing), not the value.
bool onlyPresentationChanged(Property* property);
// Two-state (and button, trigger) value; a controller value above 0.5 otherwise.
bool isOn(const zul::refptr<Property>& property);
void setOn(const zul::refptr<Property>& property, bool on);
// Whether the property holds a two-state translator.
bool hasTwoState(const zul::refptr<Property>& property);
QString text(const zul::refptr<Property>& property);
void setText(const zul::refptr<Property>& property, const QString& text);
bool hasString(const zul::refptr<Property>& property);
int integer(const zul::refptr<Property>& property);
void setInteger(const zul::refptr<Property>& property, int value);
double doubleValue(const zul::refptr<Property>& property);
void setDouble(const zul::refptr<Property>& property, double value);
QByteArray bytes(const zul::refptr<Property>& property);
void setBytes(const zul::refptr<Property>& property, const QByteArray& bytes);
// The index of a string list (or two-state) property; -1 without one.
int index(const zul::refptr<Property>& property);
QStringList entries(const zul::refptr<Property>& property);
// Controller-driven values.
float normalized(const zul::refptr<Property>& property);
float unnormalized(const zul::refptr<Property>& property);
void setNormalized(const zul::refptr<Property>& property, float value);
void setUnnormalized(const zul::refptr<Property>& property, float value);
void setToDefault(const zul::refptr<Property>& property);
bool editable(const zul::refptr<Property>& property);
// Written only when it differs.
void setEditable(const zul::refptr<Property>& property, bool editable);
void setFlashing(const zul::refptr<Property>& property, bool flashing);
// The target's list := the texts of the sources in order (a string adds its text, a string list
// all its entries, any other source nothing); set only when it differs, so an unchanged list
// notifies no one.
void rebuildStringList(const std::vector<zul::refptr<Property>>& sources,
                       const zul::refptr<Property>& target);
bool flashing(const zul::refptr<Property>& property);

} // namespace deckprops
