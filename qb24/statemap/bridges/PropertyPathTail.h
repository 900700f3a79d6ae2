// propertyPathTail: the last component of a property's path with its leading "/", for mapping a
// property onto the same name under another branch of the tree (the profiles control does).
// Reads only the property's fixed path; callable from any thread.
#pragma once

#include "statemap/base/refptr.h"

#include <QtCore/QString>

class Property;

// "/b" for "/a/b"; the whole path for a property directly under the root. A path without any
// "/" (never made by the state map) comes back whole; a null property gives the empty text.
QString propertyPathTail(const zul::refptr<Property>& property);
