#include "statemap/tree/RedirectProperty.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"

#include <unordered_set>

RedirectProperty::RedirectProperty(std::string path, TranslatorFactory* factory, StateMap* map)
    : Property(std::move(path), factory, map)
{}

RedirectProperty::~RedirectProperty()
{
    zul::refptr<Property> old;
    {
        std::lock_guard<std::mutex> guard(m_targetMutex);
        old = std::move(m_target);
    }
    // The Property part goes next; the Observer part then stops observing the old target.
}

zul::refptr<Property> RedirectProperty::target() const
{
    std::lock_guard<std::mutex> guard(m_targetMutex);
    return m_target;
}

zul::refptr<Translator> RedirectProperty::translator() const
{
    if (zul::refptr<Property> t = target())
        return t->translator();
    return Property::translator();
}

int32_t RedirectProperty::getType() const
{
    if (zul::refptr<Property> t = target())
        return t->getType();
    return Property::getType();
}

const std::string RedirectProperty::getPath() const
{
    if (zul::refptr<Property> t = target())
        return t->getPath();
    return Property::getPath();
}

void RedirectProperty::translatorChanged(Property* property, Translator*)
{
    zul::refptr<Property> t = target();
    if (property && property == t.get())
        notifyTranslatorChanged();
}

void RedirectProperty::stateChanged(Property* property)
{
    zul::refptr<Property> t = target();
    if (property && property == t.get())
        notifyStateChanged();
}

void RedirectProperty::redirect(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> redirectGuard(m_redirectMutex);
    const zul::refptr<Property> old = target();

    if (path.empty()) {
        if (!old)
            return;
        {
            std::lock_guard<std::mutex> guard(m_targetMutex);
            m_target.reset();
        }
        old->removeObserver(this);
        announceRetarget();
        return;
    }

    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    zul::refptr<Property> next(map->getProperty(path));
    if (next == old)
        return;
    if (leadsBackHere(next.get())) {
        // Following such a target would make every query of this redirect recurse for ever.
        qCWarning(lcStatemap()).noquote()
            << QStringLiteral("RedirectProperty %1: refusing the target %2, which leads back to it")
                   .arg(QString::fromStdString(Property::getPath()), QString::fromStdString(path));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_targetMutex);
        m_target = next;
    }
    if (old)
        old->removeObserver(this);
    // Reports the new target's translator and state at once when it has a value; the observer
    // overrides pass them on to the redirect's observers.
    if (next)
        next->addObserver(this);
    announceRetarget();
}

bool RedirectProperty::leadsBackHere(Property* candidate) const
{
    std::unordered_set<const Property*> seen;
    zul::refptr<Property> step(candidate);
    while (step) {
        if (step.get() == this)
            return true;
        if (!seen.insert(step.get()).second)
            return true; // an existing loop further on
        auto* redirect = dynamic_cast<RedirectProperty*>(step.get());
        if (!redirect)
            return false;
        step = redirect->target();
    }
    return false;
}

void RedirectProperty::announceRetarget()
{
    const std::vector<zul::refptr<Property::Observer>> observers = liveObservers();
    for (const zul::refptr<Property::Observer>& observer : observers) {
        zul::refptr<Translator> t = translator();
        observer->translatorChanged(this, t.get());
        observer->stateChanged(this);
    }
}
