#include "app/KorvelConnectController.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/translators/StringTranslator.h"

namespace {

void setText(const zul::refptr<Property>& property, const QString& text)
{
    if (zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
        string->setString(text);
}

} // namespace

KorvelConnectController::KorvelConnectController(zul::INode* parent, StateMap* map)
    : QObject(nullptr), StateNode(parent, "KorvelConnect", map, AddToParent)
{
    m_startConnectTo = createProperty("StartConnectTo", State::createEmptyString(), 0);
    m_mixerUuid = createProperty("MixerUuid", State::createEmptyString(), 0);
}

KorvelConnectController::~KorvelConnectController() = default;

QString KorvelConnectController::mixerUuid() const
{
    zul::refptr<StringTranslator> string = m_mixerUuid->translatorAs<StringTranslator>();
    return string ? string->string() : QString();
}

void KorvelConnectController::onHostAdded(const QString& name, const QString& uuid)
{
    if (name == QLatin1String(kMixerModelName))
        setText(m_mixerUuid, uuid);
}

void KorvelConnectController::onHostRemoved(const QString& uuid)
{
    if (!uuid.isEmpty() && mixerUuid() == uuid)
        setText(m_mixerUuid, QString());
}
