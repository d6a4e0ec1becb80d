// The GL renderer keeps the state it set from one frame to the next and sets only what a frame
// changes: a frame must look the same whatever frames came before it. Needs a display (Xvfb and
// a software GL do); skipped without one.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlApp.h"

namespace upshot::sdl {
namespace {

/// A camera over a few boxes (one see-through), sprites under and over them and an image of
/// the user interface; each picture moves, mirrors or hides parts of it.
class Pictures {
public:
    Pictures() {
        Log::SetStderrEnabled(false);
        GameObject& eye = engine.CreateObject("Main Camera");
        eye.GetTransform().SetPosition({0, 0, -10});
        camera = &eye.AddComponent<Camera>();
        for (int i = 0; i < 4; ++i) {
            GameObject& box = engine.CreateObject("Box");
            box.GetTransform().SetPosition({float(i) - 1.5f, 0.5f * float(i % 2), 0});
            auto& mesh = box.AddComponent<MeshRenderer>();
            mesh.SharedMaterial = std::make_shared<Material>();
            mesh.SharedMaterial->Color = {0.2f * float(i), 0.6f, 1 - 0.2f * float(i),
                                          i == 3 ? 0.5f : 1};
            mesh.SharedMaterial->Symbol = CubeSymbol(1 + i);
            mesh.ShowsSymbol = true;
        }
        for (int order : {-1, 1}) {
            GameObject& go = engine.CreateObject("Sprite");
            go.GetTransform().SetPosition({0.3f * float(order), -0.4f, -1});
            auto& sprite = go.AddComponent<SpriteRenderer>();
            sprite.Size = {3, 1};
            sprite.SortingOrder = order;
            sprite.Color = {1, 0.5f, 0.2f, 0.7f};
        }
        GameObject& panel = engine.CreateObject("Panel");
        auto& rect = panel.AddComponent<RectTransform>();
        rect.Anchor = {0.5f, 0.1f};
        rect.SizeDelta = {600, 160};
        panel.AddComponent<UiImage>().Color = {0.1f, 0.8f, 0.3f, 0.8f};
    }

    /// Picture `n`: 0 as made; 1 the camera moved, another background and the boxes cut to a
    /// board's frame; 2 no camera (the user interface alone).
    void Show(int n) {
        camera->GetGameObject().SetActive(n != 2);
        Transform& eye = camera->GetTransform();
        eye.SetPosition(n == 1 ? Vec3(0.5f, 0.2f, -8) : Vec3(0, 0, -10));
        camera->BackgroundColor = n == 1 ? Color{0.3f, 0.1f, 0.1f, 1} : Color{0.05f, 0.1f, 0.2f, 1};
        ScreenLayoutNeeds needs;
        if (n == 1) needs.BoardMin = {-1, -1}, needs.BoardMax = {1, 1};
        engine.SetLayoutNeeds(needs);
    }

    Engine engine;
    Camera* camera = nullptr;
};

std::vector<uint8_t> Draw(OffscreenRenderer& renderer, Pictures& pictures, int n) {
    pictures.Show(n);
    renderer.Render(pictures.engine);
    return renderer.ReadPixels();
}

TEST(GlRendererTest, AFrameLooksTheSameWhateverFramesCameBefore) {
    if (!DisplayAvailable()) GTEST_SKIP() << "no display";
    Pictures pictures;
    const std::vector<int> sequence = {0, 1, 2, 1, 0, 2, 0};
    std::vector<std::vector<uint8_t>> inTurn;
    {
        OffscreenRenderer renderer(180, 320, "no-fonts");
        if (!renderer.Ok()) GTEST_SKIP() << "no offscreen GL context";
        for (int n : sequence) inTurn.push_back(Draw(renderer, pictures, n));
    }
    for (int n = 0; n < 3; ++n) {
        OffscreenRenderer first(180, 320, "no-fonts");
        ASSERT_TRUE(first.Ok());
        const std::vector<uint8_t> alone = Draw(first, pictures, n);
        for (size_t i = 0; i < sequence.size(); ++i)
            if (sequence[i] == n) {
                EXPECT_TRUE(inTurn[i] == alone) << "picture " << n << " as frame " << i;
            }
    }
    // The pictures do differ: the test would see a frame that kept an earlier one's state.
    EXPECT_FALSE(inTurn[0] == inTurn[1]);
    EXPECT_FALSE(inTurn[0] == inTurn[2]);
}

}  // namespace
}  // namespace upshot::sdl
