// The fixed names the skin's QML reads from its root context: MIME types, focus areas, deck-set
// file extensions, track types, collection names, touch-drag kinds, job error keys, layer view
// modes and preference tabs. The texts are process-wide constants shared with the code that
// produces or reads them. Idle thread.
#pragma once

#include <QLatin1String>

class QQmlContext;

namespace QmlConstants {

constexpr QLatin1String kFileExtensionJsonDrumDeckSet(".jdrumset");
constexpr QLatin1String kFileExtensionDrumDeckSet(".drumset");
constexpr QLatin1String kFileExtensionJsonClipDeckSet(".jclipset");
constexpr QLatin1String kFileExtensionClipDeckSet(".clipset");

} // namespace QmlConstants

// Sets the constants on `context` (nothing without one); the layer view modes only when
// `layerViewModes` is true.
void setQmlConstants(QQmlContext* context, bool layerViewModes);
