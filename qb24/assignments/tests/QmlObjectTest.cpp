// A loaded controller document: components created per top-level child, a broken child logged
// and reported, one child rebuilt on its own, and documents written and read back.
#include "assignments/qml/Object.h"
#include "assignments/serializer/QmlWriter.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

using zulAssignments::Qml::Object;
using zulAssignments::Serializer::toQml;

namespace {

const char* const kDocument = R"(import QtQuick 2.0

Item {
    objectName: "root"
    property int shared: 7 // seen by the children through the root's context
    Item { objectName: "first"; property int copy: shared }
    Item {
        objectName: "second"
        function twice(a) { return a * 2 }
    }
}
)";

QSharedPointer<QQmlEngine> makeEngine()
{
    return QSharedPointer<QQmlEngine>(new QQmlEngine);
}

} // namespace

TEST(AssignmentQmlObject, ChildrenAreCreatedUnderTheRootAndRebuiltAlone)
{
    auto engine = makeEngine();
    Object document(engine);
    ASSERT_TRUE(document.loadFromString(QString::fromUtf8(kDocument)));
    const auto& root = document.root();
    ASSERT_EQ(root.children.size(), 2u);
    auto* rootItem = qobject_cast<QQuickItem*>(document.objectFor(&root));
    ASSERT_NE(rootItem, nullptr);
    QPointer<QObject> first = document.objectFor(&root.children[0]);
    QPointer<QObject> second = document.objectFor(&root.children[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->property("copy").toInt(), 7);
    EXPECT_EQ(qobject_cast<QQuickItem*>(first.data())->parentItem(), rootItem);

    ASSERT_TRUE(document.updateComponent(&root.children[1]));
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(first);
    EXPECT_EQ(document.objectFor(&root), rootItem);
    ASSERT_NE(document.objectFor(&root.children[1]), nullptr);

    QPointer<QObject> oldRoot = rootItem;
    ASSERT_TRUE(document.updateComponent(&root));
    EXPECT_TRUE(oldRoot.isNull() && first.isNull());
    EXPECT_NE(document.objectFor(&root.children[0]), nullptr);

    zulAssignments::Serializer::Component stranger;
    EXPECT_FALSE(document.updateComponent(&stranger));
}

TEST(AssignmentQmlObject, ABrokenChildIsLoggedWithNumberedLinesAndFailsTheLoad)
{
    qbtest::LogCapture log;
    auto engine = makeEngine();
    Object document(engine);
    EXPECT_FALSE(document.loadFromString(QStringLiteral(
        "import QtQuick 2.0\nItem {\nItem { objectName: \"fine\" }\nNoSuchType { x: 1 }\n}")));
    const auto& root = document.root();
    EXPECT_NE(document.objectFor(&root), nullptr);
    EXPECT_NE(document.objectFor(&root.children[0]), nullptr);
    EXPECT_EQ(document.objectFor(&root.children[1]), nullptr);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Failed loading assignment:")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("\u00a6 NoSuchType {")));
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Creating components failed")));
}

TEST(AssignmentQmlObject, DocumentsSurviveWritingAndReadingBack)
{
    qbtest::TempDir dir;
    auto engine = makeEngine();
    Object document(engine);
    ASSERT_TRUE(document.loadFromString(QString::fromUtf8(kDocument)));
    const QUrl url = QUrl::fromLocalFile(dir.filePath("Pad_Assignments.qml"));
    ASSERT_TRUE(document.saveToUrl(url));

    Object again(engine);
    ASSERT_TRUE(again.loadFromUrl(url));
    EXPECT_EQ(toQml(again.root(), true), toQml(document.root(), true));
    EXPECT_EQ(again.objectFor(&again.root().children[0])->property("copy").toInt(), 7);
}

TEST(AssignmentQmlObject, FailedReadsLoseNothing)
{
    qbtest::TempDir dir;
    qbtest::LogCapture log;
    auto engine = makeEngine();
    ASSERT_TRUE(dir.writeFile("User_Device.qml", "Item { x: \"unterminated }\n"));
    const QUrl url = QUrl::fromLocalFile(dir.filePath("User_Device.qml"));
    Object broken(engine);
    EXPECT_FALSE(broken.loadFromUrl(url));
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("p.parse failed")));
    // Nothing was read, so nothing is written over the user's file.
    EXPECT_FALSE(broken.saveToUrl(url));
    EXPECT_EQ(dir.readFile("User_Device.qml"), QByteArray("Item { x: \"unterminated }\n"));

    Object missing(engine);
    EXPECT_FALSE(missing.loadFromUrl(QUrl::fromLocalFile(dir.filePath("none.qml"))));
    EXPECT_FALSE(missing.loadFromUrl(QUrl(QStringLiteral("http://host/x.qml"))));
    Object unwritable(engine);
    ASSERT_TRUE(unwritable.loadFromString(QStringLiteral("import QtQuick 2.0\nItem {}")));
    EXPECT_FALSE(unwritable.saveToUrl(QUrl::fromLocalFile(dir.filePath("no/such/dir/x.qml"))));
}
