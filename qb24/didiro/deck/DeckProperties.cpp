#include "didiro/deck/DeckProperties.h"

#include "statemap/translators/ByteArrayTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/ExternalTimeControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <cstring>

namespace deckprops {

bool onlyPresentationChanged(Property* property)
{
    if (!property || !dynamic_cast<ExternalControllerTranslator*>(property->translator().get()))
        return false;
    const State state = property->getState();
    if (state.size() < int32_t(State::ChangeTypeOffset + sizeof(int32_t)))
        return false;
    int32_t changeType = 0;
    std::memcpy(&changeType, state.data() + State::ChangeTypeOffset, sizeof(changeType));
    return changeType > 4;
}

ExternalControllerTranslator* external(const zul::refptr<Property>& property)
{
    if (!property)
        return nullptr;
    zul::refptr<Translator> translator = property->translator();
    // The property keeps its translator alive while it holds this kind; callers use the result
    // at once.
    return dynamic_cast<ExternalControllerTranslator*>(translator.get());
}

bool isOn(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    zul::refptr<Translator> translator = property->translator();
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(translator.get()))
        return twoState->state();
    auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return ext && ext->value() > 0.5f;
}

void setOn(const zul::refptr<Property>& property, bool on)
{
    if (zul::refptr<TwoStateTranslator> t =
            property ? property->translatorAs<TwoStateTranslator>() : nullptr)
        t->setState(on);
}

bool hasTwoState(const zul::refptr<Property>& property)
{
    return property && property->translatorAs<TwoStateTranslator>();
}

QString text(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    if (zul::refptr<StringTranslator> s = property->translatorAs<StringTranslator>())
        return s->string();
    return QString();
}

void setText(const zul::refptr<Property>& property, const QString& value)
{
    if (zul::refptr<StringTranslator> s =
            property ? property->translatorAs<StringTranslator>() : nullptr)
        s->setString(value);
}

bool hasString(const zul::refptr<Property>& property)
{
    return property && property->translatorAs<StringTranslator>();
}

int integer(const zul::refptr<Property>& property)
{
    if (zul::refptr<IntegerTranslator> t =
            property ? property->translatorAs<IntegerTranslator>() : nullptr)
        return t->unnormalizedValue();
    return 0;
}

void setInteger(const zul::refptr<Property>& property, int value)
{
    if (zul::refptr<IntegerTranslator> t =
            property ? property->translatorAs<IntegerTranslator>() : nullptr)
        t->setUnnormalized(value);
}

double doubleValue(const zul::refptr<Property>& property)
{
    if (zul::refptr<DoubleTranslator> t =
            property ? property->translatorAs<DoubleTranslator>() : nullptr)
        return t->value();
    return 0.0;
}

void setDouble(const zul::refptr<Property>& property, double value)
{
    if (zul::refptr<DoubleTranslator> t =
            property ? property->translatorAs<DoubleTranslator>() : nullptr)
        t->setValue(value);
}

QByteArray bytes(const zul::refptr<Property>& property)
{
    if (zul::refptr<ByteArrayTranslator> t =
            property ? property->translatorAs<ByteArrayTranslator>() : nullptr)
        return t->bytearray();
    return QByteArray();
}

void setBytes(const zul::refptr<Property>& property, const QByteArray& value)
{
    if (!property)
        return;
    if (zul::refptr<ByteArrayTranslator> t = property->translatorAs<ByteArrayTranslator>())
        t->setBytearray(value);
    else
        property->setState(ByteArrayTranslator::makeState(value));
}

int index(const zul::refptr<Property>& property)
{
    if (!property)
        return -1;
    zul::refptr<Translator> translator = property->translator();
    if (auto* list = dynamic_cast<StringListTranslator*>(translator.get()))
        return list->index();
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(translator.get()))
        return twoState->state() ? 1 : 0;
    return -1;
}

QStringList entries(const zul::refptr<Property>& property)
{
    if (zul::refptr<StringListTranslator> t =
            property ? property->translatorAs<StringListTranslator>() : nullptr)
        return t->entries();
    return QStringList();
}

float normalized(const zul::refptr<Property>& property)
{
    ExternalControllerTranslator* ext = external(property);
    return ext ? ext->value() : 0.0f;
}

float unnormalized(const zul::refptr<Property>& property)
{
    ExternalControllerTranslator* ext = external(property);
    return ext ? ext->unnormalized() : 0.0f;
}

void setNormalized(const zul::refptr<Property>& property, float value)
{
    if (ExternalControllerTranslator* ext = external(property))
        ext->setValue(value, 0, 0);
}

void setUnnormalized(const zul::refptr<Property>& property, float value)
{
    if (zul::refptr<NormalizedFloatTranslator> t =
            property ? property->translatorAs<NormalizedFloatTranslator>() : nullptr)
        t->setUnnormalized(value);
    else if (zul::refptr<IntegerTranslator> i =
                 property ? property->translatorAs<IntegerTranslator>() : nullptr)
        i->setUnnormalized(static_cast<int>(value));
}

void setToDefault(const zul::refptr<Property>& property)
{
    if (ExternalControllerTranslator* ext = external(property))
        ext->setValueToDefault();
}

bool editable(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    zul::refptr<Translator> translator = property->translator();
    if (auto* s = dynamic_cast<StringTranslator*>(translator.get()))
        return s->editable();
    auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return ext && ext->editable();
}

void setEditable(const zul::refptr<Property>& property, bool value)
{
    if (!property)
        return;
    zul::refptr<Translator> translator = property->translator();
    if (auto* s = dynamic_cast<StringTranslator*>(translator.get())) {
        if (s->editable() != value)
            s->setEditable(value);
        return;
    }
    auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    if (ext && ext->editable() != value)
        ext->setEditable(value);
}

void setFlashing(const zul::refptr<Property>& property, bool value)
{
    if (!property)
        return;
    zul::refptr<Translator> translator = property->translator();
    if (auto* time = dynamic_cast<ExternalTimeControllerTranslator*>(translator.get())) {
        if (time->flashing() != value)
            time->setFlashing(value);
        return;
    }
    auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    if (ext && ext->flashing() != value)
        ext->setFlashing(value);
}

bool flashing(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    zul::refptr<Translator> translator = property->translator();
    if (auto* time = dynamic_cast<ExternalTimeControllerTranslator*>(translator.get()))
        return time->flashing();
    auto* ext = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return ext && ext->flashing();
}

void rebuildStringList(const std::vector<zul::refptr<Property>>& sources,
                       const zul::refptr<Property>& target)
{
    zul::refptr<StringListTranslator> list =
        target ? target->translatorAs<StringListTranslator>() : zul::refptr<StringListTranslator>();
    if (!list)
        return;
    QStringList texts;
    for (const zul::refptr<Property>& source : sources) {
        if (!source)
            continue;
        if (zul::refptr<StringTranslator> one = source->translatorAs<StringTranslator>())
            texts << one->string();
        else if (zul::refptr<StringListTranslator> many =
                     source->translatorAs<StringListTranslator>())
            texts << many->entries();
    }
    if (list->entries() != texts)
        list->setEntries(texts);
}

} // namespace deckprops
