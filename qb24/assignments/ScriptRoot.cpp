#include "assignments/ScriptRoot.h"

namespace zulAssignments {
namespace Midi {

ScriptRoot::ScriptRoot(QObject* parent) : QObject(parent) {}

ScriptRoot::~ScriptRoot() = default;

QVector3D ScriptRoot::colorToVector(const QColor& color) const
{
    return QVector3D(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                     static_cast<float>(color.blueF()));
}

} // namespace Midi
} // namespace zulAssignments
