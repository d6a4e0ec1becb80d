// The log: levels, sinks, stderr output and LogCapture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"

namespace upshot {
namespace {

TEST(LogTest, PrintableEscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    struct Case {
        std::string in, out;
    };
    // Control bytes and bytes that are not valid UTF-8 become \x and two hex digits, while valid
    // characters pass unchanged. A line break thus turns a\nb into a\x0ab. The last entry gives
    // the length 3, because a string built from the literal alone would end at the zero byte.
    const Case cases[] = {
        {"plain text, 100% sure", "plain text, 100% sure"},
        {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\nb\tc\rd\x7f", "a\\x0ab\\x09c\\x0dd\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                     // C1 CSI, as UTF-8
        {"\xc2\xa0", "\xc2\xa0"},             // no-break space, not a control
        {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},  // not UTF-8 (a cut sequence at the end too)
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},  // an overlong form
        {std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.in;

    LogCapture log;
    Log::Warning("key \x1b[2J");
    // The sinks get text that is already escaped, so the logging call does it and a sink need not.
    EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"key \\x1b[2J"});
}

TEST(LogTest, SinksReceiveEveryLineWithItsLevelUntilRemoved) {
    std::vector<std::pair<LogLevel, std::string>> got;
    int id = Log::AddSink([&](LogLevel l, const std::string& t) { got.push_back({l, t}); });
    // Keeps the lines off stderr. The sink added above still gets each one, so a capture does not
    // take lines away from other sinks.
    LogCapture quiet;
    Log::Info("end game, win: True");
    Log::Warning("careful");
    Log::Error("Figure not recognised");
    Log::RemoveSink(id);
    Log::Info("not seen");
    EXPECT_EQ(got, (std::vector<std::pair<LogLevel, std::string>>{
                       {LogLevel::Info, "end game, win: True"},
                       {LogLevel::Warning, "careful"},
                       {LogLevel::Error, "Figure not recognised"}}));
}

TEST(LogTest, CaptureCollectsExactTextsByLevel) {
    LogCapture log;
    Log::Info("Open ");
    Log::Error("boom");
    Log::Info("Close ");
    EXPECT_EQ(log.Texts(LogLevel::Info), (std::vector<std::string>{"Open ", "Close "}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_TRUE(log.Contains("Open "));
    EXPECT_FALSE(log.Contains("Open")) << "texts are compared exactly";
    // An ASSERT, because the next check reads element 1.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[1].Level, LogLevel::Error);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

TEST(LogTest, NestedCapturesBothSeeLinesAndStopWhenGone) {
    LogCapture outer;
    {
        // An inner capture does not hide lines from the outer one, and once it is gone the outer
        // one goes on collecting.
        LogCapture inner;
        Log::Warning("both");
        EXPECT_EQ(inner.Count(LogLevel::Warning), 1);
    }
    Log::Warning("outer only");
    EXPECT_EQ(outer.Texts(LogLevel::Warning), (std::vector<std::string>{"both", "outer only"}));
}

TEST(LogTest, SinkMayRemoveItselfWhileBeingCalled) {
    int calls = 0;
    // Declared ahead of AddSink and captured by reference, because the sink needs the id that
    // AddSink returns only after the lambda has been made.
    int id = 0;
    id = Log::AddSink([&](LogLevel, const std::string&) {
        ++calls;
        Log::RemoveSink(id);
    });
    LogCapture quiet;
    Log::Info("one");
    Log::Info("two");
    // The second line must not reach the sink, and removing it during the first must not upset the
    // delivery in progress.
    EXPECT_EQ(calls, 1);
}

TEST(LogTest, LinesGoToStderrUnlessACaptureSilencesThem) {
    testing::internal::CaptureStderr();
    Log::Error("to stderr");
    {
        LogCapture silent;
        Log::Error("silenced");
    }
    {
        // Passing false lets the lines through to stderr while they are captured.
        LogCapture loud(false);
        Log::Warning("kept");
    }
    Log::SetStderrLevel(LogLevel::Warning);
    Log::Info("below the level");
    // The level is shared by the whole process, so it is set back for the tests that follow.
    Log::SetStderrLevel(LogLevel::Info);
    // Two of the four lines are missing: one was silenced by the capture, the other was an info
    // line below the warning level.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[error] to stderr\n[warning] kept\n");
    EXPECT_STREQ(ToString(LogLevel::Info), "info");
}

}  // namespace
}  // namespace upshot
