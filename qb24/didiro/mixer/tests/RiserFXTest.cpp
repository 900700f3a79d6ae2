// The riser control through its properties, with a module that records what reaches it: pad
// notes, direction, presets from a real folder and the stop command.

#include "ControlTestSupport.h"

#include "didiro/mixer/RiserFXControl.h"
#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqParameterRecord.h"
#include "statemap/translators/StringTranslator.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace controltest;

constexpr int kParameters = 67;

const yqParameterRecord* table()
{
    static yqParameterRecord records[kParameters];
    for (int i = 0; i < kParameters; ++i)
        records[i] = {i, nullptr, 0, 0.0f, "", nullptr, "", 0};
    return records;
}

// The riser's main module as the control sees it: parameters, and the data requests recorded.
class RecordingModule : public yqDSP
{
public:
    RecordingModule() : yqDSP(nullptr, nullptr)
    {
        initParameters(table(), kParameters, kParameters);
    }
    int setData(int code, const void* data, int size) override
    {
        requests.emplace_back(code, std::string(static_cast<const char*>(data), size_t(size)));
        return 1;
    }
    std::vector<std::pair<int, std::string>> requests;
};

class Riser : public MapFixture
{
protected:
    void build(bool withModule = true)
    {
        ASSERT_TRUE(presets.isValid());
        for (const char* file : {"b.tfx", "a.tfx", "notes.txt", "c/inner.tfx"})
            ASSERT_TRUE(presets.writeFile(QString::fromLatin1(file), "x"));
        Property* path = map->getProperty("/Client/Locations/RiserPresetPath");
        path->requestState(State::createEmptyString(), true);
        path->translatorAs<StringTranslator>()->setString(presets.path());
        main =
            zul::refptr<RefcountedStateNode>(new RefcountedStateNode(nullptr, "Main", map.get()));
        if (withModule)
            module = std::make_unique<RecordingModule>();
        riser =
            zul::refptr<RiserFXControl>(new RiserFXControl(main.get(), map.get(), 0, module.get()));
        main->addChild(riser.get());
        riser->setNoteOutput([this](const uint8_t* m, int size) {
            ASSERT_EQ(size, 3);
            notes.push_back({m[0], m[1], m[2]});
        });
    }
    void TearDown() override
    {
        if (riser)
            riser->detachFromParent(true);
        riser.reset();
        main.reset();
        module.reset();
    }
    std::string at(const char* name) const { return std::string("/Main/RiserFX1/") + name; }
    bool padState(int k) const { return flag(at(("PadState" + std::to_string(k)).c_str())); }

    qbtest::TempDir presets;
    zul::refptr<RefcountedStateNode> main;
    std::unique_ptr<RecordingModule> module;
    zul::refptr<RiserFXControl> riser;
    std::vector<std::vector<int>> notes;
};

TEST_F(Riser, TogglesAndHoldsPlayOnePadAtATime)
{
    build();
    ASSERT_FALSE(module->requests.empty());
    EXPECT_EQ(module->requests[0].first, RiserFXControl::StartRequest);

    const struct
    {
        const char* property;
        bool on;
        std::vector<std::vector<int>> notes;
        bool states[3];
    } steps[] = {
        {"Toggle1", true, {{0x90, 48, 127}}, {true, false, false}},
        // Toggle 2 while pad 1 plays: pad 2 starts, pad 1's toggle goes off.
        {"Toggle2", true, {{0x90, 49, 127}, {0x80, 48, 0}}, {false, true, false}},
        {"Toggle2", false, {{0x80, 49, 0}}, {false, false, false}},
        {"Toggle1", true, {{0x90, 48, 127}}, {true, false, false}},
        // A hold switches the other toggles off and plays while held.
        {"Hold3", true, {{0x80, 48, 0}, {0x90, 50, 127}}, {false, false, true}},
        {"Hold3", false, {{0x80, 50, 0}}, {false, false, false}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.property) + (s.on ? " on" : " off"));
        notes.clear();
        setFlag(at(s.property), s.on);
        EXPECT_EQ(notes, s.notes);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(padState(k + 1), s.states[k]) << k + 1;
    }
    EXPECT_FALSE(flag(at("Toggle3")));

    // "Active" off stops every pad and the module.
    setFlag(at("Active"), true);
    setFlag(at("Toggle2"), true);
    notes.clear();
    setFlag(at("Active"), false);
    EXPECT_EQ(notes, (std::vector<std::vector<int>>{{0x80, 49, 0}}));
    EXPECT_FALSE(flag(at("Toggle2")));
    EXPECT_FALSE(padState(2));
    EXPECT_EQ(module->requests.back().first, RiserFXControl::StopAllCommand);

    setFlag(at("Direction"), true);
    EXPECT_EQ(module->getParameter(0), 1.0f);
    setFlag(at("Direction"), false);
    EXPECT_EQ(module->getParameter(0), 0.0f);
}

TEST_F(Riser, PresetsAreTheFoldersTfxFilesAndAChoiceLoadsOne)
{
    build();
    auto list = property(at("PresetList"))->translatorAs<StringListTranslator>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries(), QStringList({"a", "b"}));
    list->setIndex(1);
    ASSERT_FALSE(module->requests.empty());
    EXPECT_EQ(module->requests.back().first, RiserFXControl::PresetRequest);
    EXPECT_EQ(QString::fromStdString(module->requests.back().second),
              presets.filePath(QStringLiteral("b.tfx")));
    EXPECT_TRUE(RiserFXControl::presetNames(presets.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(Riser, WithoutAModuleThePadsStaySilent)
{
    build(false);
    setFlag(at("Toggle1"), true);
    setFlag(at("Hold2"), true);
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(padState(1));
    EXPECT_FALSE(padState(2));
}

} // namespace
