// zulAssignments::Midi::ScriptRoot: the root object that controller assignment scripts reach
// ("the script root" of a controller's scripts). It offers the scripts conversions they cannot
// do in script; the property access, exit code and quit of the scripts join it with the
// assignments. Lives on the thread of the script engine that uses it; its slots keep no state.
#pragma once

#include <QColor>
#include <QObject>
#include <QVector3D>

namespace zulAssignments {
namespace Midi {

class ScriptRoot : public QObject
{
    Q_OBJECT

public:
    explicit ScriptRoot(QObject* parent = nullptr);
    ~ScriptRoot() override;

public slots:
    // The colour's red, green and blue components (0.0 to 1.0) as a vector; alpha is dropped.
    QVector3D colorToVector(const QColor& color) const;
};

} // namespace Midi
} // namespace zulAssignments
