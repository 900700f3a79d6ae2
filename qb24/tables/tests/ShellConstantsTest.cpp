// Shell constants: the guard's key and its override, the quit-reason file under the platform
// root, the base network services and the network path prefixes.
#include "tables/NetworkPathPrefixes.h"
#include "tables/ShellConstants.h"

#include "platform/PlatformPaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

namespace {

// Sets or unsets an environment variable for one scope and puts the old state back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_hadValue)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_hadValue;
    QByteArray m_old;
};

} // namespace

TEST(ShellConstants, InstanceKeyBaseCanBeOverriddenFromTheEnvironment)
{
    struct Case
    {
        std::optional<QByteArray> value;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "Zul.Brellix"},
        {QByteArray(""), "Zul.Brellix"},
        {QByteArray("qb24-test-4711"), "qb24-test-4711"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env(tables::kInstanceKeyVariable, c.value);
        EXPECT_EQ(tables::instanceKeyBase(), QString::fromLatin1(c.expected))
            << (c.value ? c.value->constData() : "(unset)");
    }
    EXPECT_STREQ(tables::kInstanceSemaphoreKeySuffix, "_memLockKey");
    EXPECT_STREQ(tables::kInstanceSharedMemoryKeySuffix, "_sharedmemKey");
    EXPECT_STREQ(tables::kSecondInstanceMessage, "A version of Tarnvale is already running");
}

TEST(ShellConstants, QuitReasonFileFollowsThePlatformRoot)
{
    const QString oldRoot = platform::PlatformPaths::root();
    platform::PlatformPaths::setRoot(QString());
    EXPECT_EQ(tables::quitReasonFile(), QUrl(QStringLiteral("file:///tmp/korvel-quit-reason")));

    qbtest::TempDir root;
    ASSERT_TRUE(root.isValid());
    platform::PlatformPaths::setRoot(root.path());
    const QUrl url = tables::quitReasonFile();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), root.filePath(QStringLiteral("tmp/korvel-quit-reason")));
    // A reason written through the URL lands in the mapped folder, where the scripts' view of
    // "/tmp" is.
    ASSERT_TRUE(root.writeFile(QStringLiteral("tmp/.keep"), QByteArray()));
    QFile file(url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Reboot");
    file.close();
    EXPECT_EQ(root.readFile(QStringLiteral("tmp/korvel-quit-reason")), QByteArray("Reboot"));
    platform::PlatformPaths::setRoot(oldRoot);
}

TEST(ShellConstants, BaseServicesAndErrorView)
{
    EXPECT_EQ(tables::baseNetworkServices(),
              QStringList({QStringLiteral("StateMap"), QStringLiteral("Broadcast")}));
    // A copy extended by start-up leaves the shared list as it is.
    QStringList services = tables::baseNetworkServices();
    services << QStringLiteral("TimeSynchronization") << QStringLiteral("BeatInfo");
    EXPECT_EQ(tables::baseNetworkServices().size(), 2);

    EXPECT_TRUE(tables::qmlErrorView().isValid());
    EXPECT_EQ(tables::qmlErrorView().scheme(), QStringLiteral("qrc"));
    EXPECT_EQ(tables::qmlErrorView().toString(), QStringLiteral("qrc:/QmlError.qml"));
}

TEST(NetworkPathPrefixes, RecognisesRemotePathsByTheirStartOnly)
{
    struct Case
    {
        const char* path;
        bool remote;
    };
    const Case cases[] = {
        {"net://unit-2/media/usb1/track.mp3", true},
        {"/net:/unit-2/media/usb1/track.mp3", true},
        {"net://", true},
        {"/net:/", true},
        {"/media/usb1/net:/track.mp3", false}, // contains the prefix further on
        {"/media/net://x", false},
        {"net:/unit-2", false},
        {"/net:", false},
        {"NET://unit-2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tables::isNetworkPath(std::string_view(c.path)), c.remote) << c.path;
        EXPECT_EQ(tables::isNetworkPath(QString::fromUtf8(c.path)), c.remote) << c.path;
    }
    EXPECT_EQ(QString(tables::kNetworkPathPrefixText), QStringLiteral("net://"));
    EXPECT_EQ(QString(tables::kNormalisedNetworkPathPrefixText), QStringLiteral("/net:/"));
}
