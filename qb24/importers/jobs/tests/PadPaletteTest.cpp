// The pad palette that imported markers without a colour of their own take: the colour
// property of the slot (counted from 1 in its path), white for a loop without one, nothing for
// a cue without one, and markers written with those colours.
#include "importers/jobs/PadPalette.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(PadPalette, SlotColoursComeFromThePaletteProperties)
{
    zul::refptr<TranslatorFactory> translators(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(translators.get()));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Scheme/ActionPanel/PadPalette/Color1")
        ->setState(State::createColor(QColor(255, 0, 0)));
    map->getProperty("/Scheme/ActionPanel/PadPalette/Color3")
        ->setState(State::makeString("not a colour"));

    struct Case
    {
        int slot;
        std::optional<QColor> colour;
        QColor loop;
    };
    const Case cases[] = {
        {0, QColor(255, 0, 0), QColor(255, 0, 0)},
        {1, std::nullopt, QColor(Qt::white)}, // no property
        {2, std::nullopt, QColor(Qt::white)}, // a property without colour translator
        {-1, std::nullopt, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadPalette::colour(map.get(), c.slot), c.colour) << c.slot;
        EXPECT_EQ(PadPalette::loopColour(map.get(), c.slot), c.loop) << c.slot;
    }
    const LibraryMirror::SlotColour colours = PadPalette::slotColours(map.get());
    EXPECT_EQ(colours(0, false), QColor(255, 0, 0));
    EXPECT_EQ(colours(1, false), QColor(0, 0, 0, 0));
    EXPECT_EQ(colours(1, true), QColor(Qt::white));
    EXPECT_FALSE(PadPalette::slotColours(nullptr));
    EXPECT_FALSE(map->findProperty("/Scheme/ActionPanel/PadPalette/Color2"))
        << "reading creates no property";
}

} // namespace
