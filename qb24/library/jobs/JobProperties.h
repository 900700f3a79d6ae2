// Small accessors of the "/Jobs" properties shared by the job controller and the job nodes: each
// does nothing on a null property (a controller built without a state map has none) or on a
// property of another kind. Idle thread.
#pragma once

#include "statemap/tree/Property.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QString>
#include <QStringList>

namespace jobproperties {

template <class T>
zul::refptr<T> translatorOf(const zul::refptr<Property>& property)
{
    return property ? property->translatorAs<T>() : zul::refptr<T>();
}

inline bool isOn(const zul::refptr<Property>& property)
{
    const auto state = translatorOf<TwoStateTranslator>(property);
    return state && state->state();
}

inline void setOn(const zul::refptr<Property>& property, bool on)
{
    if (const auto state = translatorOf<TwoStateTranslator>(property)) {
        if (state->state() != on)
            state->setState(on);
    }
}

inline QString text(const zul::refptr<Property>& property)
{
    const auto string = translatorOf<StringTranslator>(property);
    return string ? string->string() : QString();
}

inline void setText(const zul::refptr<Property>& property, const QString& value)
{
    if (const auto string = translatorOf<StringTranslator>(property)) {
        if (string->string() != value)
            string->setString(value);
    }
}

inline QStringList entries(const zul::refptr<Property>& property)
{
    const auto list = translatorOf<StringListTranslator>(property);
    return list ? list->entries() : QStringList();
}

// Appends keeping the selection.
inline void appendEntry(const zul::refptr<Property>& property, const QString& entry)
{
    if (const auto list = translatorOf<StringListTranslator>(property))
        list->addEntry(entry);
}

// Removes the first entry of that text; a list without it is left unchanged.
inline void removeEntry(const zul::refptr<Property>& property, const QString& entry)
{
    if (const auto list = translatorOf<StringListTranslator>(property))
        list->removeEntry(entry);
}

inline void setEntries(const zul::refptr<Property>& property, const QStringList& values)
{
    if (const auto list = translatorOf<StringListTranslator>(property)) {
        if (list->entries() != values)
            list->setQStringListWithIndex(values, 0, 0);
    }
}

} // namespace jobproperties
