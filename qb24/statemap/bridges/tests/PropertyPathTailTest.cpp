// The tail of a property's path over properties of a real state map.
#include "statemap/bridges/PropertyPathTail.h"

#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

namespace {

TEST(PropertyPathTail, LastComponentWithItsSlash)
{
    zul::refptr<BrellixTranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    map->setIdleThread(QThread::currentThreadId());
    const struct
    {
        const char* path;
        const char* tail;
    } cases[] = {
        {"/Client/Deck1/Play", "/Play"},
        {"/Profiles/Active/Client/Deck1/Play", "/Play"},
        {"/Mixer", "/Mixer"},
        {"/Client/Librarian/", "/"},
    };
    for (const auto& c : cases) {
        zul::refptr<Property> property(map->getProperty(c.path));
        EXPECT_EQ(propertyPathTail(property), QString::fromLatin1(c.tail)) << c.path;
    }
    EXPECT_TRUE(propertyPathTail(zul::refptr<Property>()).isEmpty());
}

} // namespace
