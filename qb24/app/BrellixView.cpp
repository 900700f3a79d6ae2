#include "app/BrellixView.h"

#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

namespace {
const char* const kViewPath = "/GUI/Views/View";
const char* const kSwitches[] = {"ShowMixer", "ShowPads", "ShowFx"};
} // namespace

BrellixView::BrellixView(StateNode* parent, const std::string& name, StateMap* stateMap)
    : StateNode(parent, name, stateMap, StateNode::AddToParent)
{
    if (stateMap) {
        m_view = zul::refptr<Property>(stateMap->getProperty(kViewPath));
        m_view->addObserver(this);
    }
}

BrellixView::~BrellixView()
{
    if (m_view)
        m_view->removeObserver(this);
    m_properties.clear();
}

void BrellixView::createProperties(bool editable)
{
    for (const char* name : kSwitches) {
        zul::refptr<Property> p = createProperty(
            name, State::makeTwoState(false, false, "Visible", "Invisible", false), Persistent);
        m_properties.push_back(p);
        if (!editable && std::string(name) != "ShowFx") {
            if (auto t = p->translatorAs<TwoStateTranslator>())
                t->setEditable(false);
        }
    }
}

void BrellixView::activate()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const std::string own = "/" + getName() + "/";
    for (const zul::refptr<Property>& p : m_properties) {
        std::string path = p->path();
        for (size_t at = path.find(own); at != std::string::npos; at = path.find(own, at + 1))
            path.replace(at, own.size(), "/");
        map->getRedirectProperty(path)->redirect(p->path());
    }
}

void BrellixView::stateChanged(Property* property)
{
    if (!m_view || property != m_view.get())
        return;
    auto list = m_view->translatorAs<StringListTranslator>();
    if (list && list->string() == QString::fromStdString(getName()))
        activate();
}
