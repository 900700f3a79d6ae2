// RedirectProperty: a property at a fixed path that stands for another property chosen at run
// time. While it points at a target, its translator, type and path are the target's and its own
// observers hear every translator and state change of the target; re-aiming it tells them the new
// target's translator and state. Everything else (own observers, filters, meta record, own
// translator slot) is an ordinary property under the redirect's own path.
// redirect() runs on the idle thread; the queries and forwarded notifications on any thread.
#pragma once

#include "statemap/tree/Property.h"

#include <mutex>
#include <string>

class RedirectProperty : public Property::Observer, public Property
{
public:
    // Created by StateMap::getRedirectProperty only; points nowhere at first.
    RedirectProperty(std::string path, TranslatorFactory* factory, StateMap* map);
    ~RedirectProperty() override;

    // ---- Property queries answered for the target (own answers without one) ---------------------
    zul::refptr<Translator> translator() const override;
    int32_t getType() const override;
    const std::string getPath() const override;

    // ---- Observer side: changes of the target are passed on to the redirect's observers ---------
    void translatorChanged(Property* property, Translator* translator) override;
    void stateChanged(Property* property) override;

    // Points the redirect at the property of `path` (created if missing); an empty path removes
    // the redirection. Re-aiming at the current target tells nobody.
    void redirect(const std::string& path);

    // The current target, or null.
    zul::refptr<Property> target() const;

    // The translator of the target (or the own one without target) as a T, or null.
    template <class T>
    zul::refptr<T> translatorAs() const
    {
        zul::refptr<Translator> t = translator();
        return zul::refptr<T>(dynamic_cast<T*>(t.get()));
    }

private:
    // Tells every live observer of the redirect translatorChanged and then stateChanged.
    void announceRetarget();
    // Whether following `candidate` (and the targets of redirects after it) reaches this redirect.
    bool leadsBackHere(Property* candidate) const;

    // Guards only the target pointer itself, so that readers on other threads copy it safely.
    mutable std::mutex m_targetMutex;
    zul::refptr<Property> m_target;
    // Serialises re-aims.
    std::recursive_mutex m_redirectMutex;
};
