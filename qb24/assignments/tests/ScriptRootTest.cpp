// The controller scripts' root object: the colour conversion, called directly and as a script
// calls it (by name through the meta-object system).
#include "assignments/ScriptRoot.h"

#include <QMetaObject>

#include <gtest/gtest.h>

using zulAssignments::Midi::ScriptRoot;

TEST(AssignmentScriptRoot, ColorsBecomeVectorsOfTheirComponentsWithoutAlpha)
{
    ScriptRoot root;
    const struct
    {
        QColor color;
        QVector3D vector;
    } cases[] = {
        {QColor(255, 0, 0), QVector3D(1, 0, 0)},
        {QColor(255, 0, 0, 128), QVector3D(1, 0, 0)},
        {QColor(0, 0, 0, 0), QVector3D(0, 0, 0)},
        {QColor::fromRgbF(0.25, 0.5, 0.75), QVector3D(0.25f, 0.5f, 0.75f)},
    };
    for (const auto& c : cases) {
        const QVector3D v = root.colorToVector(c.color);
        EXPECT_NEAR(v.x(), c.vector.x(), 1e-4) << c.color.name(QColor::HexArgb).toStdString();
        EXPECT_NEAR(v.y(), c.vector.y(), 1e-4) << c.color.name(QColor::HexArgb).toStdString();
        EXPECT_NEAR(v.z(), c.vector.z(), 1e-4) << c.color.name(QColor::HexArgb).toStdString();
    }

    QVector3D byName;
    ASSERT_TRUE(QMetaObject::invokeMethod(&root, "colorToVector", Q_RETURN_ARG(QVector3D, byName),
                                          Q_ARG(QColor, QColor(0, 255, 0))));
    EXPECT_EQ(byName, QVector3D(0, 1, 0));
}
