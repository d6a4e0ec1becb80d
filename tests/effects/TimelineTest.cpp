// The blend-shape and material tracks: clip building, mixing of weighted clips, writing on
// every evaluated frame, and bindings of the wrong kind.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/timeline/BlendShapeAsset.h"
#include "effects/timeline/BlendShapeBehaviour.h"
#include "effects/timeline/BlendShapeMixAsset.h"
#include "effects/timeline/BlendShapeTrack.h"
#include "effects/timeline/MaterialBehaviour.h"
#include "effects/timeline/MaterialChangeAsset.h"
#include "effects/timeline/MaterialChangerTrack.h"
#include "effects/timeline/MaterialMixBehaviour.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Sequencer.h"
#include "platform/SkinnedMeshRenderer.h"

namespace upshot {
namespace {

// Only the list of names is filled in, and its length is what gives the mesh n shapes.
SkinnedMeshRef MeshWithShapes(int n) {
    auto mesh = std::make_shared<SkinnedMesh>();
    for (int i = 0; i < n; ++i) mesh->BlendShapeNames.push_back("shape" + std::to_string(i));
    return mesh;
}

// Assigns through the pointer, so the asset keeps the list object it was built with and only the
// contents change. The default nine zeros are replaced, which lets a clip be shorter than nine
// entries.
std::shared_ptr<BlendShapeAsset> BlendClip(std::vector<float> weights) {
    auto clip = std::make_shared<BlendShapeAsset>();
    *clip->targetWeight = std::move(weights);
    return clip;
}

std::shared_ptr<MaterialChangeAsset> MaterialClip(float value) {
    auto clip = std::make_shared<MaterialChangeAsset>();
    clip->value = value;
    return clip;
}

// Members are built from top to bottom, and the order matters: director and player are references
// to objects that the engine creates. The sequence starts without tracks, and each test adds its
// own.
class TimelineTest : public ::testing::Test {
protected:
    Engine engine;
    LogCapture log;
    GameObject& director = engine.CreateObject("director");
    Sequencer& player = director.AddComponent<Sequencer>();
    std::shared_ptr<Sequence> sequence = std::make_shared<Sequence>();

    // With automatic play off, the tests choose the evaluated times themselves through EvaluateAt.
    // The player shares the sequence, so tracks added after SetUp still reach it.
    void SetUp() override {
        player.PlayOnAwake = false;
        player.Sequence = sequence;
    }
    // Sets the time before evaluating, so one call gives one evaluated frame at exactly that time,
    // without stepping the engine.
    void EvaluateAt(double time) {
        player.SetTime(time);
        player.Evaluate();
    }
    // The preset acts as a marker: a shape that still holds it after an evaluation was not
    // written, while a zero in its place shows that a write took place.
    SkinnedMeshRenderer& Renderer(int shapes, float preset) {
        auto& r = engine.CreateObject("face").AddComponent<SkinnedMeshRenderer>();
        r.SharedMesh = MeshWithShapes(shapes);
        for (int i = 0; i < shapes; ++i) r.SetBlendShapeWeight(i, preset);
        return r;
    }
};

TEST_F(TimelineTest, ClipAssetsAndBehavioursStartWithNineZeros) {
    EXPECT_EQ(std::vector<float>(9, 0.0f), *BlendShapeAsset().targetWeight);
    EXPECT_EQ(std::vector<float>(9, 0.0f), *BlendShapeBehaviour().weights);
}

// Compares the two pointers, not the numbers behind them. A behaviour with an equal copy of the
// list would fail here.
TEST_F(TimelineTest, BlendClipSharesTheAssetsListWithItsBehaviour) {
    auto clip = BlendClip({1, 2, 3});
    auto behaviour = clip->CreatePlayable();
    auto* b = dynamic_cast<BlendShapeBehaviour*>(behaviour.get());
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(clip->targetWeight, b->weights);

    auto mat = MaterialClip(4.5f);
    auto made = mat->CreatePlayable();
    auto* m = dynamic_cast<MaterialBehaviour*>(made.get());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(4.5f, m->value);
}

TEST_F(TimelineTest, ShapesBeyondTheClipListGetZeroAndEntriesBeyondTheMeshAreIgnored) {
    SkinnedMeshRenderer& face = Renderer(12, 5);
    SkinnedMeshRenderer& small = Renderer(3, 5);
    // Track and binding are added in the same pass because the sequencer pairs them by index. Both
    // renderers get the same nine weights, one with three shapes too many and one with six too
    // few.
    for (SkinnedMeshRenderer* r : {&face, &small}) {
        auto track = std::make_shared<BlendShapeTrack>();
        track->Clips.push_back({0, 1, BlendClip({1, 2, 3, 4, 5, 6, 7, 8, 9})});
        sequence->Tracks.push_back(track);
        player.Bindings.push_back(TrackBinding::ToComponent(*r));
    }
    EvaluateAt(0.5);
    for (int j = 0; j < 9; ++j) EXPECT_EQ(float(j + 1), face.GetBlendShapeWeight(j)) << j;
    // These shapes started at 5, so reading 0 proves they were written and not skipped.
    for (int j = 9; j < 12; ++j) EXPECT_EQ(0.0f, face.GetBlendShapeWeight(j)) << j;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(float(j + 1), small.GetBlendShapeWeight(j)) << j;
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

// Both clips of a track cover the time from 1 to 2, and there the first fades out while the second
// fades in. At 1.75 the fade is three quarters done.
TEST_F(TimelineTest, CrossFadeMixesByTheSequencersWeights) {
    auto material = std::make_shared<Material>();
    auto mtrack = std::make_shared<MaterialChangerTrack>();
    mtrack->Clips.push_back({0, 2, MaterialClip(0)});
    mtrack->Clips.push_back({1, 2, MaterialClip(100)});
    auto btrack = std::make_shared<BlendShapeTrack>();
    btrack->Clips.push_back({0, 2, BlendClip({0, 40})});
    btrack->Clips.push_back({1, 2, BlendClip({100, 80})});
    sequence->Tracks = {mtrack, btrack};
    SkinnedMeshRenderer& face = Renderer(2, 0);
    player.Bindings = {TrackBinding::ToMaterial(material), TrackBinding::ToComponent(face)};

    EvaluateAt(1.75);  // weights 0.25 and 0.75
    ASSERT_NEAR(0.25f, mtrack->ClipWeight(0, 1.75), 1e-6f);
    // 0.25 × 0 + 0.75 × 100 = 75, and shape 0 mixes the same two numbers.
    EXPECT_NEAR(75.0f, material->GetFloat("_Blend"), 1e-4f);
    EXPECT_NEAR(75.0f, face.GetBlendShapeWeight(0), 1e-4f);
    // 0.25 × 40 + 0.75 × 80 = 10 + 60 = 70. Both clips contribute here, so taking just the
    // stronger one would give 80.
    EXPECT_NEAR(70.0f, face.GetBlendShapeWeight(1), 1e-4f);

    // Every evaluated frame writes, also with no active clip.
    EvaluateAt(10);
    // The targets held 75, 75 and 70 from the previous evaluation. With no clip active the
    // weighted sum is 0, and it replaces the last mix instead of leaving it in place.
    EXPECT_EQ(0.0f, material->GetFloat("_Blend"));
    EXPECT_EQ(0.0f, face.GetBlendShapeWeight(0));
    EXPECT_EQ(0.0f, face.GetBlendShapeWeight(1));
}

// Drives the mixer by hand, because the weights needed here add up to 2. The result is the plain
// sum 30 × 1 + 40 × 1 = 70, where dividing by the total weight would give 35.
TEST_F(TimelineTest, WeightsAreNeitherClampedNorNormalised) {
    auto material = std::make_shared<Material>();
    MaterialChangerTrack track;
    track.Clips = {{0, 1, MaterialClip(30)}, {0, 1, MaterialClip(40)}};
    auto mixer = track.CreateTrackMixer(2);
    for (int i = 0; i < 2; ++i) {
        // Each input slot needs both a playable and a weight, with the index below the input count
        // given to CreateTrackMixer.
        mixer->SetInput(i, track.Clips[size_t(i)].Asset->CreatePlayable());
        mixer->SetInputWeight(i, 1);
    }
    mixer->ProcessFrame(TrackBinding::ToMaterial(material));
    EXPECT_EQ(70.0f, material->GetFloat("_Blend"));
}

// The list is edited after the first evaluation, without rebuilding anything. The new number gets
// through because asset and behaviour share one list; with a copy, shape 1 would stay at 1.
TEST_F(TimelineTest, EditingTheClipListShowsInTheNextFrame) {
    SkinnedMeshRenderer& face = Renderer(2, 0);
    auto clip = BlendClip({1, 1});
    auto track = std::make_shared<BlendShapeTrack>();
    track->Clips.push_back({0, 5, clip});
    sequence->Tracks = {track};
    player.Bindings = {TrackBinding::ToComponent(face)};
    EvaluateAt(1);
    (*clip->targetWeight)[1] = 60;
    EvaluateAt(2);
    EXPECT_EQ(60.0f, face.GetBlendShapeWeight(1));
}

TEST_F(TimelineTest, BindingsOfTheWrongKindOrARendererWithoutMeshWriteNothing) {
    auto material = std::make_shared<Material>();
    // The 9 is a marker value: a mixer that wrote to this material would replace it.
    material->SetFloat("_Blend", 9);
    SkinnedMeshRenderer& face = Renderer(3, 5);
    auto& meshless = engine.CreateObject("meshless").AddComponent<SkinnedMeshRenderer>();
    auto& plain = engine.CreateObject("plain").AddComponent<MeshRenderer>();

    auto btrack = std::make_shared<BlendShapeTrack>();
    btrack->Clips.push_back({0, 1, BlendClip({1, 2, 3})});
    auto mtrack = std::make_shared<MaterialChangerTrack>();
    mtrack->Clips.push_back({0, 1, MaterialClip(50)});
    // Tracks and bindings pair up in order. The blend-shape track meets a material, a plain
    // renderer and a renderer without a mesh; the material track meets two renderers and an empty
    // binding. One track object can stand in several places of the sequence.
    sequence->Tracks = {btrack, btrack, btrack, mtrack, mtrack, mtrack};
    player.Bindings = {TrackBinding::ToMaterial(material),  TrackBinding::ToComponent(plain),
                       TrackBinding::ToComponent(meshless), TrackBinding::ToComponent(face),
                       TrackBinding::ToComponent(plain),    TrackBinding()};
    EvaluateAt(0.5);

    EXPECT_EQ(9.0f, material->GetFloat("_Blend"));
    // Still a single entry, so nothing was stored under another property name either.
    EXPECT_EQ(1u, material->Floats.size());
    for (int j = 0; j < 3; ++j) EXPECT_EQ(5.0f, face.GetBlendShapeWeight(j));
    // A binding that doesn't fit is passed over silently, without an error in the log.
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

}  // namespace
}  // namespace upshot
