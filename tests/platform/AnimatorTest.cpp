// An animator tells whether a clip that does not loop is still playing: a popup holding still
// halfway is still animating (the window keeps its frame rate for what follows), a finished
// clip and a looping one are not.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Animator.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

TEST(AnimatorTest, AClipThatDoesNotLoopAnimatesUntilItsEndHoldsIncluded) {
    auto controller = std::make_shared<AnimatorController>();
    AnimationClip pop{"Pop", 2.0f, false, {}};
    // Scales in, holds still from 0.4 s to 1.7 s, scales out.
    pop.Tracks.push_back({"", TrackProperty::LocalScale,
                          Curve({{0, 0, 0, 0}, {0.4f, 1, 0, 0}, {1.7f, 1, 0, 0}, {2, 0, 0, 0}})});
    controller->Clips = {pop, AnimationClip{"Pulse", 0.5f, true, {}}};
    controller->States = {{"Pop", "Pop"}, {"Pulse", "Pulse"}};
    Engine engine;
    auto& animator = engine.CreateObject("Popup").AddComponent<Animator>();
    animator.Controller = controller;
    EXPECT_FALSE(animator.Animating()) << "nothing played yet";
    animator.Play("Pop");
    struct Moment {
        float seconds;  ///< since the play
        bool animating;
    };
    float at = 0;
    for (const Moment m : {Moment{0.2f, true}, Moment{1.0f, true}, Moment{1.9f, true},
                           Moment{2.1f, false}, Moment{5.0f, false}}) {
        while (at < m.seconds - 1e-4f) {
            engine.Step(0.05f);
            at += 0.05f;
        }
        EXPECT_EQ(animator.Animating(), m.animating) << "at " << m.seconds << " s";
    }
    animator.Play("Pulse");
    engine.Step(0.05f);
    EXPECT_FALSE(animator.Animating()) << "a loop never ends: it is not a hold to wait out";
}

TEST(AnimatorTest, AnyAnimatingLooksOnlyAtLiveActiveEnabledAnimatorsOfTheEngine) {
    auto controller = std::make_shared<AnimatorController>();
    controller->Clips = {AnimationClip{"Pop", 2.0f, false, {}}};
    controller->States = {{"Pop", "Pop"}};
    Engine other;
    Engine engine;
    auto playing = [&](GameObject& go) -> Animator& {
        auto& a = go.AddComponent<Animator>();
        a.Controller = controller;
        a.Play("Pop");
        return a;
    };
    // Playing, but where no window looks: another engine's, a template's, an inactive object's.
    playing(other.CreateObject("elsewhere"));
    GameObject& templ = engine.CreateTemplate("template");
    playing(templ);
    GameObject& hidden = engine.CreateObject("hidden");
    playing(hidden);
    hidden.SetActive(false);
    GameObject& popup = engine.CreateObject("popup");
    Animator& animator = playing(popup);
    animator.SetEnabled(false);
    EXPECT_FALSE(Animator::AnyAnimating(engine));
    EXPECT_TRUE(Animator::AnyAnimating(other));

    animator.SetEnabled(true);
    EXPECT_TRUE(Animator::AnyAnimating(engine));
    engine.DestroyImmediate(popup);
    EXPECT_FALSE(Animator::AnyAnimating(engine));
    // A copy of the template plays what the template played.
    engine.Instantiate(templ, nullptr, Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_TRUE(Animator::AnyAnimating(engine));
    engine.Step(2.5f);
    EXPECT_FALSE(Animator::AnyAnimating(engine)) << "its clip has ended";
}

}  // namespace
}  // namespace upshot
