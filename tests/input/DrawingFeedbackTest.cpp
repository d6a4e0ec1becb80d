// Refused input shows: cells flash for a drawing released too short, for a cell the tutorial
// does not allow and for a press while a turn runs; the cancellation strip lights up with its
// label while the pointer is in it. Accepted input shows none of it.

#include <gtest/gtest.h>

#include <ostream>

#include "input/DrawingFeedback.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

using Cells = std::vector<Int2>;

struct FeedbackCase {
    const char* name;
    const char* tutorialMode;
    /// The input: a press over the first cell and moves over the others (each a frame), then
    /// a release when `release` is set. `turnFirst` plays a line first and presses during it.
    Cells trace;
    bool release;
    bool turnFirst;
    Cells flashed;  ///< the cells that flash, in order
    RefusedInput why;
    bool stripLit;       ///< after the input, with the pointer still where it ended
    const char* reason;  ///< the words shown over the drawing area
};

/// The case by its name (without this the test's name would carry the case's bytes).
void PrintTo(const FeedbackCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawingFeedbackTest : public ::testing::TestWithParam<FeedbackCase> {};

DrawingFeedback& FeedbackOf(GameFixture& game) {
    GameObject* go = game.engine().FindObject("DrawingFeedback");
    if (!go || !go->GetComponent<DrawingFeedback>()) throw std::runtime_error("no feedback");
    return *go->GetComponent<DrawingFeedback>();
}

TEST_P(DrawingFeedbackTest, EachRefusalShowsAndAcceptedInputDoesNot) {
    const FeedbackCase& c = GetParam();
    GameFixture game(GameOptions().Set("TutorialMode", c.tutorialMode));
    ASSERT_TRUE(game.Settle());
    game.SetBoard(std::vector<std::string>(16, "........"));
    DrawingFeedback& feedback = FeedbackOf(game);
    Label& label = *feedback.StripLabel;
    SpriteRenderer& strip = *feedback.Strip;
    const Color stripColor = strip.Color;
    EXPECT_FALSE(label.GetGameObject().ActiveSelf()) << "the label shows only in the strip";

    if (c.turnFirst) {
        game.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
        ASSERT_FALSE(game.drawing().CanDraw) << "a turn runs";
        ASSERT_TRUE(feedback.Flashes().empty()) << "the accepted line flashes nothing";
    }
    game.Press(c.trace.at(0));
    for (size_t i = 1; i < c.trace.size(); ++i) game.Move(c.trace[i]);
    if (c.release) game.Release();

    Cells flashed;
    for (const DrawingFeedback::Flash& f : feedback.Flashes()) {
        flashed.push_back(f.Cell);
        EXPECT_EQ(f.Why, c.why);
        ASSERT_TRUE(f.Sprite) << "a flash is drawn";
        EXPECT_TRUE(f.Sprite->ActiveInHierarchy());
        EXPECT_GT(f.Sprite->GetComponent<SpriteRenderer>()->Color.a, 0);
    }
    EXPECT_EQ(flashed, c.flashed);
    EXPECT_EQ(feedback.StripLit(), c.stripLit);
    EXPECT_EQ(label.GetGameObject().ActiveSelf(), c.stripLit);
    EXPECT_EQ(strip.Color == stripColor, !c.stripLit) << "the strip lights up";
    EXPECT_EQ(label.Text, game.data().Feedback.StripText);
    EXPECT_EQ(feedback.Reason(), c.reason) << "the refusal in words";

    // Short: the flashes fade within their duration; the strip goes dark once released.
    game.Wait(game.data().Feedback.FlashDuration + 0.05f);
    EXPECT_TRUE(feedback.Flashes().empty());
    if (*c.reason) {
        EXPECT_EQ(feedback.Reason(), c.reason) << "still there to be read";
        game.Wait(game.data().Feedback.ReasonDuration);
        EXPECT_EQ(feedback.Reason(), "") << "gone after its time";
    }
    if (!c.release) game.Release();
    game.Step();
    EXPECT_FALSE(feedback.StripLit());
    EXPECT_FALSE(label.GetGameObject().ActiveSelf());
    EXPECT_EQ(strip.Color, stripColor);
}

// The shipped scene: drawing area rows 0 to 4, row 0 the cancellation strip; the tutorial
// allows column 3, rows 1 to 4.
INSTANTIATE_TEST_SUITE_P(
    Shipped, DrawingFeedbackTest,
    ::testing::Values(FeedbackCase{"ReleasedWithThreeCells",
                                   "Never",
                                   {{2, 2}, {3, 2}, {4, 2}},
                                   true,
                                   false,
                                   {{2, 2}, {3, 2}, {4, 2}},
                                   RefusedInput::ShortDrawing,
                                   false,
                                   "draw 4 connected cells"},
                      FeedbackCase{"ReleasedWithFourCells",
                                   "Never",
                                   {{2, 2}, {3, 2}, {4, 2}, {5, 2}},
                                   true,
                                   false,
                                   {},
                                   RefusedInput::ShortDrawing,
                                   false,
                                   ""},
                      FeedbackCase{"APressAndReleaseOverNothing",
                                   "Never",
                                   {{2, 9}},
                                   true,
                                   false,
                                   {},
                                   RefusedInput::ShortDrawing,
                                   false,
                                   ""},
                      FeedbackCase{"IntoTheCancellationStrip",
                                   "Never",
                                   {{2, 2}, {2, 1}, {2, 0}},
                                   false,
                                   false,
                                   {},
                                   RefusedInput::Cancelled,
                                   true,
                                   ""},
                      FeedbackCase{"HeldInTheStripFromThePress",
                                   "Never",
                                   {{5, 0}},
                                   false,
                                   false,
                                   {},
                                   RefusedInput::Cancelled,
                                   true,
                                   ""},
                      FeedbackCase{"ACellTheTutorialRefusesFlashesOncePerEntry",
                                   "Always",
                                   {{3, 1}, {4, 1}, {4, 1}, {3, 1}, {2, 1}, {3, 1}},
                                   false,
                                   false,
                                   {{4, 1}, {2, 1}},
                                   RefusedInput::TutorialCell,
                                   false,
                                   "only the lit cells"},
                      FeedbackCase{"TheTutorialsOwnCells",
                                   "Always",
                                   {{3, 1}, {3, 2}, {3, 3}},
                                   false,
                                   false,
                                   {},
                                   RefusedInput::TutorialCell,
                                   false,
                                   ""},
                      FeedbackCase{"APressWhileATurnRuns",
                                   "Never",
                                   {{5, 2}},
                                   true,
                                   true,
                                   {{5, 2}},
                                   RefusedInput::Busy,
                                   false,
                                   ""}),
    [](const ::testing::TestParamInfo<FeedbackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace upshot::test
