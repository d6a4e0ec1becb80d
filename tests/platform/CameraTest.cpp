// The main camera is found among the cameras alone, yet it is the one a search through every
// object finds: the first active main camera in slot order, of the current engine, never a
// template's nor one of another engine, nor one being freed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"

namespace upshot {
namespace {

/// What a search through every object of `engine` finds.
Camera* SearchedMain(const Engine& engine) {
    return engine.FindComponent<Camera>(
        [](const Camera& c) { return c.IsMain && c.GetGameObject().ActiveInHierarchy(); });
}

TEST(CameraTest, MainIsTheFirstActiveMainCameraASearchOfEveryObjectFinds) {
    Engine other;
    other.CreateObject("other's camera").AddComponent<Camera>();
    Engine engine;  // current from here on
    EXPECT_EQ(Camera::Main(), nullptr) << "another engine's camera is not this engine's";

    GameObject& board = engine.CreateObject("board");
    Camera& boardCamera = board.AddComponent<Camera>();
    GameObject& templ = engine.CreateTemplate("template");
    templ.AddComponent<Camera>();
    GameObject& hud = engine.CreateObject("hud");
    Camera& hudCamera = hud.AddComponent<Camera>();
    Camera& second = hud.AddComponent<Camera>();  // a second one on the same object

    struct Situation {
        std::string what;
        std::function<void()> change;
        const Camera* expected;
    };
    Situation situations[] = {
        {"the first of two", [] {}, &boardCamera},
        {"the first is not a main camera", [&] { boardCamera.IsMain = false; }, &hudCamera},
        {"the first on its object is not main either", [&] { hudCamera.IsMain = false; }, &second},
        {"the first is main again, but inactive",
         [&] {
             boardCamera.IsMain = true;
             board.SetActive(false);
         },
         &second},
        {"none main but on an inactive object", [&] { second.IsMain = false; }, nullptr},
        {"a copy of the template, in the lowest free slot",
         [&] { engine.Instantiate(templ, nullptr, Vec3(0), Quat(1, 0, 0, 0)); }, nullptr},
    };
    for (const Situation& s : situations) {
        s.change();
        EXPECT_EQ(Camera::Main(), SearchedMain(engine)) << s.what;
        if (s.what.rfind("a copy", 0) != 0) {
            EXPECT_EQ(Camera::Main(), s.expected) << s.what;
        }
        EXPECT_EQ(Camera::MainOf(other), SearchedMain(other)) << s.what;
    }
    ASSERT_NE(Camera::Main(), nullptr) << "the template's copy is live and main";
    EXPECT_EQ(&Camera::Main()->GetGameObject().GetEngine(), &engine);

    // Freed and made again in a freed slot: the one in the lowest slot wins.
    engine.DestroyImmediate(Camera::Main()->GetGameObject());
    EXPECT_EQ(Camera::Main(), nullptr);
    board.SetActive(true);
    EXPECT_EQ(Camera::Main(), &boardCamera);
    engine.DestroyImmediate(board);
    GameObject& again = engine.CreateObject("again");
    Camera& againCamera = again.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), SearchedMain(engine));
    EXPECT_EQ(Camera::Main(), &againCamera);
}

}  // namespace
}  // namespace upshot
