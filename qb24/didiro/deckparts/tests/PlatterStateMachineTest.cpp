// The platter state machine as a table of scripted input sequences (each step an evaluate or an
// update with the named inputs set, repeated), and the model step and input rules it reads.
#include "didiro/deckparts/PlatterStateMachine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Machine = PlatterStateMachine;

// "playing motor layer" and so on: the inputs named are set.
Machine::Inputs inputs(const std::string& names)
{
    Machine::Inputs in;
    std::istringstream words(names);
    std::string w;
    while (words >> w) {
        bool* flag = w == "playing"     ? &in.playing
                     : w == "state3"    ? &in.state3
                     : w == "layer"     ? &in.layerActive
                     : w == "state1"    ? &in.state1
                     : w == "state2"    ? &in.state2
                     : w == "from2"     ? &in.startedFrom2
                     : w == "from3"     ? &in.startedFrom3
                     : w == "motor"     ? &in.motorOn
                     : w == "atSpeed"   ? &in.atSpeed
                     : w == "far"       ? &in.farOffSpeed
                     : w == "nudging"   ? &in.nudging
                     : w == "moving"    ? &in.platterMoving
                     : w == "still"     ? &in.platterStill
                     : w == "changing"  ? &in.speedChanging
                     : w == "backwards" ? &in.runningBackwards
                     : w == "steady"    ? &in.speedSteady
                     : w == "moved"     ? &in.movedWhileStopped
                     : w == "slowing"   ? &in.slowingDown
                                        : nullptr;
        if (!flag)
            ADD_FAILURE() << "unknown input " << w;
        else
            *flag = true;
    }
    return in;
}

struct Step
{
    char kind; // 'e' evaluate, 'u' update
    const char* inputs;
    int times;
};

struct MachineCase
{
    const char* name;
    std::vector<Step> steps;
    Machine::StateId state;
    int number;
};

class PlatterMachine : public ::testing::TestWithParam<MachineCase>
{
};

} // namespace

TEST_P(PlatterMachine, InputSequencesEndInTheirStateAndNumber)
{
    const MachineCase& c = GetParam();
    Machine m;
    for (const Step& s : c.steps) {
        const Machine::Inputs in = inputs(s.inputs);
        for (int i = 0; i < s.times; ++i)
            s.kind == 'e' ? m.evaluate(in) : m.update(in);
    }
    EXPECT_EQ(Machine::nameOf(m.current()), std::string(Machine::nameOf(c.state))) << c.name;
    EXPECT_EQ(m.number(), c.number) << c.name;
}

// Running: playing with the motor on and the layer active.
#define RUN "playing motor layer "

INSTANTIATE_TEST_SUITE_P(
    Table, PlatterMachine,
    ::testing::Values(
        MachineCase{"play ramps up", {{'e', RUN, 1}}, Machine::RampUp, 6},
        MachineCase{"play after slip stop ignores the ramp",
                    {{'e', RUN "from2", 1}},
                    Machine::RampUpMotorIgnore,
                    3},
        MachineCase{"play after cueing ignores the ramp",
                    {{'e', RUN "from3", 1}},
                    Machine::RampUpMotorIgnore,
                    3},
        MachineCase{"150 updates at speed are not enough",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 150}},
                    Machine::RampUp,
                    6},
        MachineCase{"the 151st update at speed plays",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}},
                    Machine::Play,
                    1},
        MachineCase{"one update off speed restarts the count",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 100},
                     {'u', RUN "changing", 1},
                     {'u', RUN "atSpeed changing", 150}},
                    Machine::RampUp,
                    6},
        MachineCase{"a ramp that stops changing short of speed is a hand on the platter",
                    {{'e', RUN, 1}, {'u', RUN, 451}},
                    Machine::PlayScratch,
                    7},
        MachineCase{"far off speed in play scratches at once",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}, {'u', RUN "far", 1}},
                    Machine::PlayScratch,
                    7},
        MachineCase{"151 nudging updates nudge",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}, {'u', RUN "nudging", 151}},
                    Machine::PlayNudge,
                    2},
        MachineCase{"at speed between nudges restarts the count",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'u', RUN "nudging", 100},
                     {'u', RUN "atSpeed", 1},
                     {'u', RUN "nudging", 150}},
                    Machine::Play,
                    1},
        MachineCase{"a nudge back at speed plays",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'u', RUN "nudging", 151},
                     {'u', RUN "atSpeed", 1}},
                    Machine::Play,
                    1},
        MachineCase{"stop while playing ramps down",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}, {'e', "motor layer", 1}},
                    Machine::RampDown,
                    5},
        MachineCase{"a ramp down steady for 151 updates stops",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "motor layer", 1},
                     {'u', "motor layer slowing steady", 151}},
                    Machine::Stopped,
                    0},
        MachineCase{"150 steady updates are not enough",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "motor layer", 1},
                     {'u', "motor layer slowing steady", 150}},
                    Machine::RampDown,
                    5},
        MachineCase{"a ramp down that stops slowing is a hand on the platter",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "motor layer", 1},
                     {'u', "motor layer", 1}},
                    Machine::StopScratch,
                    7},
        MachineCase{"motor off in play",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}, {'e', "playing layer", 1}},
                    Machine::RampDownMotorOff,
                    3},
        MachineCase{"motor on again",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "playing layer", 1},
                     {'e', RUN, 1}},
                    Machine::RampUpMotorIgnore,
                    3},
        MachineCase{"losing the layer while playing",
                    {{'e', RUN, 1}, {'u', RUN "atSpeed changing", 151}, {'e', "playing motor", 1}},
                    Machine::PlayLayerOff,
                    1},
        MachineCase{"the layer back waits 450 updates",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "playing motor", 1},
                     {'e', RUN, 1},
                     {'u', RUN, 450}},
                    Machine::PlayLayerOff,
                    1},
        MachineCase{"and goes on at the 451st",
                    {{'e', RUN, 1},
                     {'u', RUN "atSpeed changing", 151},
                     {'e', "playing motor", 1},
                     {'e', RUN, 1},
                     {'u', RUN, 451}},
                    Machine::RampUpMotorIgnore,
                    3},
        MachineCase{"a stopped platter turned by hand scratches",
                    {{'u', "motor layer moved", 1}},
                    Machine::StopScratch,
                    7},
        MachineCase{"and stops again when let go",
                    {{'u', "motor layer moved", 1}, {'u', "motor layer still", 1}},
                    Machine::Stopped,
                    0},
        MachineCase{"cueing turns a turned platter into a nudge",
                    {{'u', "motor layer state3 moved", 1}},
                    Machine::StopNudge,
                    2},
        MachineCase{"without the motor a stopped platter turned by hand",
                    {{'e', "layer", 1}, {'u', "layer moved", 1}},
                    Machine::StopScratchMotorOff,
                    7},
        MachineCase{"without the layer nothing leaves StopLayerOff on update",
                    {{'e', "motor", 1}, {'u', "motor moved", 10}},
                    Machine::StopLayerOff,
                    0}));

#undef RUN

TEST(PlatterModel, ToleranceRulesAndTheSlowingPlatter)
{
    Machine::Model m;
    m.playState[4] = 1.0;
    m.layerActive = 1.0;
    m.motorOn = 1.0;
    Machine::Inputs none;

    // Half the reference speed: far off at 10 % x f, but not while nudged (80 %).
    m.smoothedSpeed = 0.5 * m.referenceSpeed;
    EXPECT_TRUE(Machine::computeInputs(m, none, 1).farOffSpeed);
    const Machine::Inputs nudged = Machine::computeInputs(m, none, 2);
    EXPECT_FALSE(nudged.farOffSpeed);
    EXPECT_TRUE(nudged.nudging);
    // A slower deck widens the tolerances: speed factor 0.5 gives f = 3 (far off at 30 %).
    m.speedFactor = 0.5;
    m.smoothedSpeed = 0.75 * m.referenceSpeed;
    EXPECT_FALSE(Machine::computeInputs(m, none, 1).farOffSpeed);
    m.speedFactor = 1.0;

    // 3 % off: at speed only within the wider tolerance of a small tempo change, which lasts
    // 150 model steps after the platter has reached the new speed.
    m.smoothedSpeed = 0.97 * m.referenceSpeed;
    EXPECT_FALSE(Machine::computeInputs(m, none, 1).atSpeed);
    m.tempoAdjusting = m.holdSmall = true;
    for (int i = 0; i < 10; ++i)
        Machine::modelStep(m, m.smoothedSpeed, m.smoothedSpeed);
    EXPECT_TRUE(m.tempoAdjusting) << "held while the platter follows";
    m.holdSmall = false; // reached
    for (int i = 0; i < 150; ++i)
        Machine::modelStep(m, m.smoothedSpeed, m.smoothedSpeed);
    EXPECT_TRUE(Machine::computeInputs(m, none, 1).atSpeed);
    Machine::modelStep(m, m.smoothedSpeed, m.smoothedSpeed);
    EXPECT_FALSE(m.tempoAdjusting);
    EXPECT_EQ(m.adjustSteps, 0u);
    EXPECT_FALSE(Machine::computeInputs(m, none, 1).atSpeed);

    // A platter falling from 1.0 to 0.9 below a tracked level of 1.2.
    Machine::Model s;
    s.smoothedSpeed = 1.0;
    s.trackedLevel = 1.2;
    Machine::modelStep(s, 0.9, 0.9);
    EXPECT_DOUBLE_EQ(s.slowingDown, 1.0);
    EXPECT_NEAR(s.trackedLevel, 1.1, 1e-12);
    Machine::modelStep(s, 0.9, 0.9);
    EXPECT_NEAR(s.trackedLevel, 1.1, 1e-12) << "the level stays once the speed stops falling";
    EXPECT_DOUBLE_EQ(s.slowingDown, 1.0);
    // Starting after a slip stop or a cue counts from the previous inputs.
    Machine::Inputs before;
    before.state2 = true;
    EXPECT_TRUE(Machine::computeInputs(m, before, 1).startedFrom2);
    EXPECT_FALSE(Machine::computeInputs(m, none, 1).startedFrom2);
}
