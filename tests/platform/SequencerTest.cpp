// The sequencer: clip weights over time, building the graph, calling each mixer once per
// evaluated frame with its binding, the end of a sequence, and copies.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/Rendering.h"
#include "platform/Sequencer.h"

namespace upshot {
namespace {

// Carries the number of the clip that created it, so a mixer can report which clip sits behind
// each of its inputs.
struct TaggedBehaviour : PlayableBehaviour {
    int tag = 0;
};

// Each call to CreatePlayable makes a new behaviour and copies the clip's tag into it; the caller
// owns the result, and the clip itself stays unchanged.
struct TaggedClip : ClipAsset {
    int tag = 0;
    explicit TaggedClip(int t) : tag(t) {}
    std::unique_ptr<PlayableBehaviour> CreatePlayable() const override {
        auto b = std::make_unique<TaggedBehaviour>();
        b->tag = tag;
        return b;
    }
};

/// What a recording mixer saw in one call.
struct Call {
    // The two lists run in parallel: entry i of both describes mixer input i, and inputs of weight
    // 0 are recorded too.
    std::vector<float> weights;
    std::vector<int> tags;
    Component* component;
    Material* material;
};

// Writes one Call per ProcessFrame, so the length of the log is the number of evaluations. The log
// is borrowed, not owned, and the pointer has no default: it must be set before the first frame,
// which RecordingTrack does when it creates the mixer.
struct RecordingMixer : TrackMixer {
    std::vector<Call>* calls;
    void ProcessFrame(const TrackBinding& binding) override {
        Call c{{}, {}, binding.GetComponent(), binding.GetMaterial()};
        for (int i = 0; i < InputCount(); ++i) {
            c.weights.push_back(InputWeight(i));
            auto* b = InputAs<TaggedBehaviour>(i);
            // A tag of -1 marks an input whose behaviour did not come back as a TaggedBehaviour,
            // so a mix-up shows in the log instead of crashing the test.
            c.tags.push_back(b ? b->tag : -1);
        }
        calls->push_back(c);
    }
};

struct RecordingTrack : TrackAsset {
    std::vector<Call>* calls;
    // Only the address of the list is kept, and every mixer made by this track gets the same one.
    // The list must outlive them all.
    explicit RecordingTrack(std::vector<Call>& c) : calls(&c) {}
    std::unique_ptr<TrackMixer> CreateTrackMixer(int inputCount) const override {
        auto m = std::make_unique<RecordingMixer>();
        m->calls = calls;
        // ProcessFrame loops up to InputCount, so the count has to be in place before the mixer is
        // handed over.
        m->SetInputCount(inputCount);
        return m;
    }
    // A clip is active on [start, start + duration), in seconds: Add(1, 2, 1) covers 1 up to but
    // not including 3.
    void Add(double start, double duration, int tag) {
        Clips.push_back({start, duration, std::make_shared<TaggedClip>(tag)});
    }
};

// In an overlap the weights cross over linearly and sum to 1. At 1.25 a quarter of [1, 2) has
// passed, so the first clip has 0.75 and the second 0.25. Starts are inclusive and ends exclusive:
// at 2 the first clip is already 0, and at 3 the second is.
TEST(SequencerTest, WeightsAreZeroOutsideOneInsideAndRampAcrossAnOverlap) {
    std::vector<Call> calls;
    RecordingTrack track(calls);
    track.Add(0, 2, 0);  // overlaps the next on [1, 2)
    track.Add(1, 2, 1);
    track.Add(5, 1, 2);
    struct Case {
        double time;
        float a, b, c;
    } cases[] = {
        {-0.5, 0, 0, 0},
        {0, 1, 0, 0},
        {0.5, 1, 0, 0},
        {1, 1, 0, 0},
        {1.25, 0.75f, 0.25f, 0},
        {1.75, 0.25f, 0.75f, 0},
        {2, 0, 1, 0},
        {2.9, 0, 1, 0},
        {3, 0, 0, 0},
        {4, 0, 0, 0},
        {5, 0, 0, 1},
        {5.99, 0, 0, 1},
        {6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.a, track.ClipWeight(0, c.time), 1e-5f) << c.time;
        EXPECT_NEAR(c.b, track.ClipWeight(1, c.time), 1e-5f) << c.time;
        EXPECT_NEAR(c.c, track.ClipWeight(2, c.time), 1e-5f) << c.time;
    }
}

class SequencerPlayTest : public ::testing::Test {
protected:
    Engine engine;
    std::vector<Call> calls;
    // The order of these members matters: the track takes a reference to calls, and holder is
    // created from engine, so both must be constructed earlier.
    std::shared_ptr<RecordingTrack> track = std::make_shared<RecordingTrack>(calls);
    std::shared_ptr<Sequence> sequence = std::make_shared<Sequence>();
    GameObject& holder = engine.CreateObject("director");

    void SetUp() override {
        // The clips cover [0, 0.5) and [0.25, 0.75). They overlap on [0.25, 0.5), and the sequence
        // ends at 0.75; the times expected in the tests below rest on these numbers.
        track->Add(0, 0.5, 7);
        track->Add(0.25, 0.5, 8);
        sequence->Tracks.push_back(track);
    }
    // The player is set up after AddComponent returns. That is early enough because playback
    // begins in the first engine step, so a test must call this, and change any further setting,
    // before it steps.
    Sequencer& AddPlayer(GameObject& on, std::vector<TrackBinding> bindings,
                         SequenceWrap wrap = SequenceWrap::None) {
        Sequencer& player = on.AddComponent<Sequencer>();
        player.Sequence = sequence;
        player.Bindings = std::move(bindings);
        player.WrapMode = wrap;
        return player;
    }
};

TEST_F(SequencerPlayTest, EachFrameCallsTheMixerOnceWithTheClipBehavioursAndTheBinding) {
    auto material = std::make_shared<Material>();
    Sequencer& player = AddPlayer(holder, {TrackBinding::ToMaterial(material)});
    EXPECT_TRUE(calls.empty());  // plays from the first frame

    engine.Step(0.125f);  // Start evaluates at 0, then the frame's Update at 0.125
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ((std::vector<int>{7, 8}), calls[0].tags);
    // At time 0 only the first clip is active, yet the second still has its input, with weight 0.
    // The inputs keep the order of the clips whatever their weights.
    EXPECT_EQ((std::vector<float>{1, 0}), calls[0].weights);
    EXPECT_EQ(material.get(), calls[0].material);
    EXPECT_EQ(nullptr, calls[0].component);
    engine.Step(0.25f);  // t = 0.375: halfway through the overlap [0.25, 0.5)
    ASSERT_EQ(3u, calls.size());
    EXPECT_NEAR(0.5f, calls[2].weights[0], 1e-5f);
    EXPECT_NEAR(0.5f, calls[2].weights[1], 1e-5f);
    // Steps of 0.125 and 0.25 are exact in binary, so the summed time can be compared without a
    // wide tolerance.
    EXPECT_DOUBLE_EQ(0.375, player.Time());
}

TEST_F(SequencerPlayTest, WithoutWrapItStopsAfterEvaluatingTheEnd) {
    Sequencer& player = AddPlayer(holder, {});
    // Eight steps cover 2 seconds, well past the end at 0.75. The first step alone makes two
    // calls, at 0 and 0.25, and the next two make one each.
    for (int i = 0; i < 8; ++i) engine.Step(0.25f);
    // 0, 0.25, 0.5, 0.75 (the end), then nothing more.
    ASSERT_EQ(4u, calls.size());
    // Time 0.75 is the exclusive end of the second clip, so the last evaluation gives both clips
    // weight 0. A mixer thus gets one call in which nothing is active.
    EXPECT_EQ((std::vector<float>{0, 0}), calls.back().weights);
    EXPECT_EQ(nullptr, calls.back().component);  // an unbound track gets an empty binding
    EXPECT_EQ(nullptr, calls.back().material);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SequencerPlayTest, LoopStartsOver) {
    Sequencer& player = AddPlayer(holder, {}, SequenceWrap::Loop);
    // Four steps add up to 1.0, and 1.0 - 0.75 leaves 0.25 in the second round. The five calls are
    // the one at the start plus one per step.
    for (int i = 0; i < 4; ++i) engine.Step(0.25f);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(0.25, player.Time());
    EXPECT_EQ(5u, calls.size());
}

TEST_F(SequencerPlayTest, ComponentBindingsFollowTheirObjectIntoCopiesAndLapseWithIt) {
    GameObject& tmpl = engine.CreateTemplate("tmpl");
    MeshRenderer& renderer = tmpl.AddComponent<MeshRenderer>();
    // The binding names the template's own renderer. Once the template is instantiated, the copy's
    // mixer has to receive the copy's renderer instead.
    AddPlayer(tmpl, {TrackBinding::ToComponent(renderer)});
    GameObject& copy = engine.Instantiate(tmpl, nullptr, Vec3(0), Quat(1, 0, 0, 0));
    engine.Step(0.1f);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(copy.GetComponent<MeshRenderer>(), calls.back().component);

    // A binding whose object is gone reads as unbound.
    GameObject& target = engine.CreateObject("target");
    TrackBinding binding = TrackBinding::ToComponent(target.AddComponent<MeshRenderer>());
    EXPECT_NE(nullptr, binding.GetComponent());
    engine.DestroyImmediate(target);
    EXPECT_EQ(nullptr, binding.GetComponent());
}

TEST_F(SequencerPlayTest, ScrubbingEvaluatesTheChosenTimeWithoutPlaying) {
    Sequencer& player = AddPlayer(holder, {});
    // This has to come before the first step, which would otherwise start playback and record a
    // call.
    player.PlayOnAwake = false;
    engine.Step(0.1f);
    EXPECT_TRUE(calls.empty());
    // Time 0.6 lies after the overlap and before the end, so only the second clip counts. Setting
    // the time and evaluating adds exactly one call between them.
    player.SetTime(0.6);
    player.Evaluate();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ((std::vector<float>{0, 1}), calls[0].weights);
}

}  // namespace
}  // namespace upshot
