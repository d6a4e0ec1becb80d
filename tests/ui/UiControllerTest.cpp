// The four popups: label texts, played states, clip lengths as waits.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "framework/settings/PlayerSettings.h"
#include "missions/Mission.h"
#include "missions/MissionController.h"
#include "platform/render/SceneCollector.h"
#include "support/GameFixture.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

// Each accessor looks its object up through `game` at every call and returns a reference, so a
// test that assigns to `label()` writes the live label's text.
class UiControllerTest : public ::testing::Test {
protected:
    // A constructor cannot use a fatal ASSERT, so a game that fails to settle is recorded as a
    // failure and the test body still runs.
    UiControllerTest() { EXPECT_TRUE(game.Settle()); }
    UiController& ui() { return *game.gm().UiController; }
    Animator& popup() { return *ui().PopupAnimation; }
    std::string& label() { return ui().MissionText->Text; }
    GameFixture game;
};

// A clip missing from the map fails too, since `at` throws for an unknown name.
TEST_F(UiControllerTest, ClipLengthsAreReadFromTheController) {
    const auto& lengths = ui().AnimationClipLengths();
    for (const AnimationClip& clip : popup().Clips())
        EXPECT_FLOAT_EQ(lengths.at(clip.Name), clip.Length);
}

TEST_F(UiControllerTest, TwoMissionPopupsRestartTheStateWithTheSecondText) {
    Mission a, b;
    a.Text = "first";
    b.Text = "second";
    ui().ShowMissionPopup(&a);
    game.Steps(10);
    // Read after the ten steps, so the rise of exactly one comes from the second popup alone. The
    // steps also move the first popup's time on, which lets the zero below show a restart.
    const int plays = popup().PlayCount();
    ui().ShowMissionPopup(&b);
    EXPECT_EQ(popup().PlayCount(), plays + 1);
    EXPECT_EQ(popup().CurrentState(), "MissionPopup");
    EXPECT_FLOAT_EQ(popup().NormalizedTime(), 0);
    EXPECT_EQ(label(), "second");
    EXPECT_TRUE(ui().Image->ActiveSelf());
}

TEST_F(UiControllerTest, TheWinPopupLastsItsClipAndStartsTheParticles) {
    Mission m;
    Task t = ui().ShowWinPopup(&m);
    EXPECT_EQ(label(), "<b>CONGRATULATIONS</b>");
    EXPECT_EQ(popup().CurrentState(), "WinPopup");
    EXPECT_TRUE(game.gm().WinParticles->IsPlaying());
    const float length = ui().AnimationClipLengths().at("WinPopup");
    // The wait is pinned from both sides: still pending 0.02 s before the clip's length, complete
    // 0.02 s after it.
    game.Wait(length - 0.02f);
    EXPECT_FALSE(t.IsCompleted());
    game.Wait(0.04f);
    EXPECT_TRUE(t.IsCompleted());
}

// Reduced motion: the same popup for the same time, without confetti; the switch acts on the
// next win.
TEST_F(UiControllerTest, TheWinPopupWithReducedMotionHasNoConfetti) {
    const float length = ui().AnimationClipLengths().at("WinPopup");
    for (bool reduced : {true, false}) {
        PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, reduced);
        render::ParticleSimulation particles;
        render::SceneCollector collector(nullptr, &particles);
        render::DrawList list;
        Mission m;
        Task t = ui().ShowWinPopup(&m);
        EXPECT_EQ(popup().CurrentState(), "WinPopup");
        EXPECT_EQ(game.gm().WinParticles->IsPlaying(), !reduced);
        // Long enough for particles to appear before collecting. The next wait takes the 0.3 s off
        // again, so the checks still fall 0.02 s before and after the clip's end; the clip must
        // therefore last longer than 0.32 s.
        game.Wait(0.3f);
        collector.Collect(game.engine(), {540, 960}, list);
        EXPECT_EQ(particles.Particles().empty(), reduced) << "reduced " << reduced;
        game.Wait(length - 0.3f - 0.02f);
        EXPECT_FALSE(t.IsCompleted());
        game.Wait(0.04f);
        EXPECT_TRUE(t.IsCompleted()) << "the same wait either way";
        game.Wait(3.0f);  // the confetti of this round has fallen
    }
}

TEST_F(UiControllerTest, TheTutorialPopupSaysItsTextOrKeepsTheLabelWithoutOne) {
    for (const char* text : {"", "<b>WELL DONE</b>"}) {
        SCOPED_TRACE(text);
        ui().TutorialText = text;
        // Set anew in each round, so neither case can pass on text left by the other.
        label() = "whatever was there";
        Task t = ui().ShowTutorialPopup();
        EXPECT_EQ(popup().CurrentState(), "TutorialPopup");
        // `*text` is the first character, which is zero for the empty string; that round expects
        // the label untouched.
        EXPECT_EQ(label(), *text ? text : "whatever was there");
        game.Wait(ui().AnimationClipLengths().at("TutorialPopup") + 0.02f);
        EXPECT_TRUE(t.IsCompleted());
    }
}

TEST_F(UiControllerTest, TheLosePopupShowsTheCurrentMissionAgainAtItsEnd) {
    Mission* current = game.gm().MissionController()->CurrentMission();
    ASSERT_NE(current, nullptr);
    // A copy taken before the loss, to compare with what the label shows once the fail clip has
    // ended.
    const std::string text = current->Text;
    CoroutineId id = game.gm().StartCoroutine(ui().PlayLoseAnimation());
    // No step is taken since the coroutine started, so its first part must run within
    // `StartCoroutine` itself.
    EXPECT_EQ(label(), "try again");
    EXPECT_EQ(popup().CurrentState(), "FailPopup");
    game.Wait(ui().AnimationClipLengths().at("FailPopup") + 0.02f);
    EXPECT_FALSE(game.engine().Routines().IsRunning(id));
    EXPECT_EQ(popup().CurrentState(), "MissionPopup");
    EXPECT_EQ(label(), text);
    EXPECT_EQ(current, game.gm().MissionController()->CurrentMission()) << "progress unchanged";
}

TEST(UiControllerLossWithoutMissionTest, TheLosePopupWithNoMissionShowsNoMissionPopup) {
    GameFixture game(GameOptions().Set("TutorialMode", "Always"));
    ASSERT_EQ(game.gm().MissionController()->CurrentMission(), nullptr);
    UiController& ui = *game.gm().UiController;
    game.gm().StartCoroutine(ui.PlayLoseAnimation());
    // Waits past the clip's end, where a mission popup would have replaced the state and the text.
    game.Wait(ui.AnimationClipLengths().at("FailPopup") + 0.1f);
    EXPECT_EQ(ui.PopupAnimation->CurrentState(), "FailPopup");
    EXPECT_EQ(ui.MissionText->Text, "try again");
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
}

TEST(UiControllerDataTest, APopupControllerWithoutItsClipFailsTheLoad) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/scenes");
    std::ifstream in(std::string(UPSHOT_ASSETS_DIR) + "/scenes/animations.json");
    auto anims = nlohmann::json::parse(in);
    auto& clips = anims["Controllers"]["Popup"]["Clips"];
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i]["Name"] == "FailPopup")
            clips[i]["Name"] = "TutorialPopup";  // missing and repeated
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the data is checked.
    std::ofstream(dir.Path() + "/scenes/animations.json") << anims.dump();
    DataSource source = DataSource::Shipped();
    source.overlayDir = dir.Path();
    auto faults = CheckSceneData(source);
    // Matches only the end of a fault, leaving its beginning free. The size test comes first
    // because the unsigned subtraction would wrap for a fault shorter than the tail, and `compare`
    // would throw.
    auto has = [&](const std::string& tail) {
        for (auto& f : faults)
            if (f.size() >= tail.size() &&
                f.compare(f.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    };
    // One rename gives both faults: the name now used twice, and the name no clip has any more.
    EXPECT_TRUE(has("clip \"TutorialPopup\" is defined twice"));
    EXPECT_TRUE(has("Popup.Controller: controller \"Popup\" lacks the clip \"FailPopup\""));
    EXPECT_THROW(LoadSceneData(source), DataError);
}

}  // namespace
}  // namespace upshot::test
