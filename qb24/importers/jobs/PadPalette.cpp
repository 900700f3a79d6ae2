#include "importers/jobs/PadPalette.h"

#include "statemap/translators/ColorTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

std::optional<QColor> PadPalette::colour(StateMap* map, int slot)
{
    if (!map || slot < 0)
        return std::nullopt;
    const zul::refptr<Property> property = map->findProperty(
        "/Scheme/ActionPanel/PadPalette/Color" + std::to_string(slot + 1));
    if (!property)
        return std::nullopt;
    const zul::refptr<ColorTranslator> translator = property->translatorAs<ColorTranslator>();
    if (!translator || !translator->color().isValid())
        return std::nullopt;
    return translator->color();
}

QColor PadPalette::loopColour(StateMap* map, int slot)
{
    return colour(map, slot).value_or(QColor(Qt::white));
}

LibraryMirror::SlotColour PadPalette::slotColours(StateMap* map)
{
    if (!map)
        return LibraryMirror::SlotColour();
    return [map](int slot, bool loop) {
        return loop ? loopColour(map, slot) : colour(map, slot).value_or(QColor(0, 0, 0, 0));
    };
}
