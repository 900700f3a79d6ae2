// The controller scripts' root object: the colour conversion, called directly and as a script
// calls it (by name through the meta-object system).
#include "assignments/ScriptRoot.h"

#include "assignments/midi/PositionItem.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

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

TEST(AssignmentScriptRoot, PropertiesAreWrappedOncePerPathThatExists)
{
    zul::refptr<TranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Client/Shift")->setState(State::makeTwoState(false, false, "Off", "On", true));
    ScriptRoot root(map, nullptr);
    QThreadAwareProperty* shift = root.getProperty(QStringLiteral("/Client/Shift"));
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(root.getProperty(QStringLiteral("/Client/Shift")), shift);
    EXPECT_EQ(shift->path(), QStringLiteral("/Client/Shift"));
    EXPECT_EQ(root.getProperty(QStringLiteral("Client/Shift")), nullptr);
    EXPECT_EQ(root.getProperty(QStringLiteral("/Client/Nothing")), nullptr);
    EXPECT_FALSE(map->findProperty("/Client/Nothing"));
    QObjProperty* unaware = root.getThreadUnawareProperty(QStringLiteral("/Client/Shift"));
    ASSERT_NE(unaware, nullptr);
    EXPECT_EQ(root.getThreadUnawareProperty(QStringLiteral("/Client/Shift")), unaware);
    EXPECT_EQ(root.createProperty(QStringLiteral("Layer"), 8), nullptr); // no device adapter
}

TEST(AssignmentScriptRoot, FileSlotsReachOnlyTheAllowedFolders)
{
    qbtest::TempDir allowed;
    qbtest::TempDir elsewhere;
    ASSERT_TRUE(allowed.writeFile("check.txt", "123456789"));
    ASSERT_TRUE(elsewhere.writeFile("secret.txt", "secret"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("secret.txt"), allowed.filePath("link.txt")));
    ScriptRoot root;
    root.setAllowedFolders({allowed.path()});
    const struct
    {
        QString path;
        bool reachable;
    } cases[] = {
        {allowed.filePath("check.txt"), true},
        {allowed.filePath("./check.txt"), true},
        {allowed.filePath("link.txt"), false},
        {allowed.filePath("../") + QFileInfo(elsewhere.path()).fileName() + "/secret.txt", false},
        {elsewhere.filePath("secret.txt"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QString(), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        EXPECT_EQ(root.fileExists(test.path), test.reachable);
        EXPECT_EQ(root.readFromFile(test.path).startsWith(QStringLiteral("Couldn't find ")),
                  !test.reachable);
    }
    EXPECT_EQ(root.getCrcFromFile(allowed.filePath("check.txt")), 0xCBF43926u);
    EXPECT_EQ(root.fileSize(allowed.filePath("check.txt")), 9);
    EXPECT_EQ(root.getCrcFromFile(allowed.filePath("missing")), 0u);
    EXPECT_EQ(root.readFromFile(allowed.filePath("missing")),
              QStringLiteral("Couldn't find ") + allowed.filePath("missing"));

    root.writeToFile(allowed.filePath("out.txt"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(allowed.readFile("out.txt"), QByteArray("caf\xc3\xa9"));
    root.writeToFile(elsewhere.filePath("secret.txt"), QStringLiteral("overwritten"));
    EXPECT_EQ(elsewhere.readFile("secret.txt"), QByteArray("secret"));

    // Seven bytes FF 00 FF 00 FF 00 FF regroup into eight 7-bit values; lengths not a multiple of
    // 49 give nothing; a short file gives what it has (10 bytes: 12 values, the last of 3 bits).
    QByteArray seven("\xff\x00\xff\x00\xff\x00\xff", 7);
    ASSERT_TRUE(allowed.writeFile("seven.bin", seven + QByteArray(42, '\0')));
    ASSERT_TRUE(allowed.writeFile("ten.bin", QByteArray(10, '\x01')));
    EXPECT_TRUE(root.get7BitDataFromFile(allowed.filePath("seven.bin"), 0, 49)
                    .startsWith(QStringLiteral("7f 01 7c 07 70 1f 40 7f ")));
    EXPECT_EQ(root.get7BitDataFromFile(allowed.filePath("seven.bin"), 0, 49).size(), 168);
    EXPECT_EQ(root.get7BitDataFromFile(allowed.filePath("seven.bin"), 0, 48), QString());
    EXPECT_EQ(root.get7BitDataFromFile(allowed.filePath("ten.bin"), 0, 49).size(), 36);
    EXPECT_EQ(root.get7BitDataFromFile(elsewhere.filePath("secret.txt"), 0, 49), QString());

    // Listings: subfolders first, by name; outside the allowed folders nothing.
    ASSERT_TRUE(allowed.writeFile("b/inner.qml", "x"));
    ASSERT_TRUE(allowed.writeFile("a/deep/more.qml", "x"));
    ASSERT_TRUE(allowed.writeFile("top.qml", "x"));
    EXPECT_EQ(root.entryList(QUrl::fromLocalFile(allowed.path()), {QStringLiteral("*.qml")}, true),
              (QStringList{allowed.filePath("a/deep/more.qml"), allowed.filePath("b/inner.qml"),
                           allowed.filePath("top.qml")}));
    EXPECT_TRUE(root.entryList(QUrl::fromLocalFile(elsewhere.path()), {}, true).isEmpty());

    root.setExitCode(3);
    EXPECT_EQ(root.exitCode(), 3);
    EXPECT_EQ(ScriptRoot::scriptExitCode(), 3);
    root.setExitCode(0);
}

TEST(AssignmentScriptRoot, PositionItemsInterpolateTheDecksBlocks)
{
    using zulAssignments::Midi::PositionItem;
    zul::refptr<TranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Didiro/Deck1/Positions")->setState(LockFreeRingBuffer::makeState());
    ScriptRoot root(map, nullptr);
    auto* item = qobject_cast<PositionItem*>(root.createPositionItem(QStringLiteral("/Didiro/Deck1/Positions")));
    ASSERT_NE(item, nullptr);
    double now = 100.0;
    item->clock = [&] { return now; };
    State holder = map->getProperty("/Didiro/Deck1/Positions")->getState();
    LockFreeRingBuffer* ring = LockFreeRingBuffer::fromState(holder);
    ASSERT_NE(ring, nullptr);
    // Two blocks of 10 ms: positions 0..1 and 1..2, slip 10..11 and 11..12.
    const PositionItem::PositionRecord records[] = {{0, 1, 10, 11, 0.01, 100.0},
                                                    {1, 2, 11, 12, 0.01, 100.01}};
    for (const auto& r : records)
        ASSERT_TRUE(ring->write(&r, sizeof(r)));
    const struct
    {
        double now;
        float position, slip;
    } cases[] = {{100.0025, 0.25f, 10.25f}, {100.015, 1.5f, 11.5f}, {100.5, 2.0f, 12.0f}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.now);
        now = test.now;
        item->update();
        EXPECT_NEAR(item->currentPosition(), test.position, 1e-4);
        EXPECT_NEAR(item->currentSlipPosition(), test.slip, 1e-4);
    }
    // A path that is no ring leaves the values alone; a missing path is created.
    auto* plain = qobject_cast<PositionItem*>(root.createPositionItem(QStringLiteral("/Nowhere/Yet")));
    plain->update();
    EXPECT_EQ(plain->currentPosition(), 0.0f);
    EXPECT_TRUE(map->findProperty("/Nowhere/Yet"));
    root.destroyPositionItem(plain);
}
