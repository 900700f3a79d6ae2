// Loading the device configuration text into String properties, from the bundled resource and
// from files.
#include "statemap/io/ConfigurationText.h"

#include "IoTestSupport.h"
#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace iotest;

namespace {

class ConfigurationText : public ::testing::Test
{
protected:
    zul::refptr<StateMap> map = makeStateMap();
    qbtest::TempDir dir;

    // Loads `text` from a file and returns whether the load succeeded.
    bool load(const QByteArray& text, const QString& prefix = QString())
    {
        EXPECT_TRUE(dir.writeFile("config.txt", text));
        return loadConfigurationText(dir.filePath("config.txt"), map.get(), prefix);
    }
};

TEST_F(ConfigurationText, BundledResourceIsTheDefaultConfiguration)
{
    ASSERT_TRUE(loadConfigurationText(":/Configuration.txt", map.get(), QString()));
    const struct
    {
        const char* key;
        const char* value;
    } expected[] = {
        {"Name", "QB24"},
        {"Player", "True"},
        {"Console", "False"},
        {"Skin", "QB21"},
        {"DefaultBufferSize", "450"},
        {"SampleRate", "48000"},
        {"UpsamplingRate", "96000"},
        {"SweepFx/DualFilter", "False"},
        {"Metronome", "False"},
        {"Preview", "True"},
        {"NumberOfDecks", "2"},
        {"MotorizedPlatters", "True"},
        {"DecimalsForSpeedDisplay", "2"},
        {"MaximumWaveformZoomInSeconds", "30"},
        {"USBSlot/1/Id", "ff0c0000.dwmmc"},
        {"USBSlot/1/Label", "SD"},
        {"USBSlot/1/Type", "2"},
        {"USBSlot/2/Id", "usb3/3-1/3-1.1/"},
        {"USBSlot/2/Label", "USB 3"},
        {"USBSlot/4/Label", "USB 1"},
        {"HasBattery", "False"},
        {"DeviceSerialTemplateArgument", "2378"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(textOf(map.get(), QStringLiteral("/Configuration/") + e.key),
                  QString::fromLatin1(e.value))
            << e.key;

    // Every entry is one String property under /Configuration/, and nothing else is created.
    int configuration = 0;
    for (const auto& p : map->properties()) {
        const QString path = QString::fromStdString(p->getPath());
        EXPECT_TRUE(path.startsWith("/Configuration/")) << path.toStdString();
        EXPECT_EQ(p->getType(), StringTranslator::StateType) << path.toStdString();
        ++configuration;
    }
    EXPECT_EQ(configuration, 74);
}

struct LineCase
{
    const char* name;
    QByteArray text;
    const char* path;
    const char* value; // nullptr: the property must not exist
};

class ConfigurationLines : public ConfigurationText, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(ConfigurationLines, StoreTheValue)
{
    const LineCase& c = GetParam();
    ASSERT_TRUE(load(c.text));
    if (c.value) {
        EXPECT_EQ(textOf(map.get(), c.path), QString::fromUtf8(c.value));
    } else {
        EXPECT_FALSE(map->findProperty(c.path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationLines,
    ::testing::Values(LineCase{"InnerBlanksKept", "/Configuration/USBSlot/2/Label USB 3\n",
                               "/Configuration/USBSlot/2/Label", "USB 3"},
                      LineCase{"TabSeparates", "/C/A\tx y\n", "/C/A", "x y"},
                      LineCase{"SeveralBlanksTrimmed", "  /C/A     value   \r\n", "/C/A", "value"},
                      LineCase{"KeyOnlyIsEmptyText", "/C/A\n", "/C/A", ""},
                      LineCase{"LaterLineWins", "/C/A 1\n/C/A 2\n", "/C/A", "2"},
                      LineCase{"CommentIgnored", "#/C/A 1\n", "#/C/A", nullptr},
                      // A "#" after leading blanks is no comment: the key is "#".
                      LineCase{"IndentedHashIsAKey", "   # word\n", "#", "word"},
                      LineCase{"ByteOrderMarkHonoured", "\xEF\xBB\xBF/C/A v\n", "/C/A", "v"},
                      LineCase{"NoFinalLineEnd", "/C/A v", "/C/A", "v"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationText, PrefixIsPutBeforeEveryKey)
{
    ASSERT_TRUE(load("A 1\nB 2\n", "/Constants/"));
    EXPECT_EQ(textOf(map.get(), "/Constants/A"), "1");
    EXPECT_EQ(textOf(map.get(), "/Constants/B"), "2");
}

TEST_F(ConfigurationText, PropertyOfAnotherKindBecomesText)
{
    setInt(map.get(), "/C/N", 5);
    ASSERT_TRUE(load("/C/N 7\n"));
    EXPECT_EQ(prop(map.get(), "/C/N")->getType(), StringTranslator::StateType);
    EXPECT_EQ(textOf(map.get(), "/C/N"), "7");
}

TEST_F(ConfigurationText, EmptyFileLoadsNothing)
{
    ASSERT_TRUE(load(QByteArray()));
    EXPECT_EQ(map->propertyCount(), 0u);
}

TEST_F(ConfigurationText, MissingFileFailsAndLeavesTheMapAlone)
{
    EXPECT_FALSE(loadConfigurationText(dir.filePath("missing.txt"), map.get(), QString()));
    EXPECT_FALSE(loadConfigurationText(":/NoSuchConfiguration.txt", map.get(), QString()));
    EXPECT_EQ(map->propertyCount(), 0u);
}

} // namespace
