#pragma once
/// Runs a game script, one command a line, against a started game session: set the board,
/// drive the pointer and keys, step frames or game time, wait until the game is idle, and dump
/// the game's state with the events and log lines since the previous dump as one JSON line.
/// Commands are described in docs/cli.md.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameSession.h"

namespace upshot {

/// A script that cannot go on: a malformed line (exit code 2) or a game that did not settle
/// (exit code 1). what() is "script:LINE: problem".
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& problem, int exitCode);
    int Line() const { return _line; }
    const std::string& Problem() const { return _problem; }
    int ExitCode() const { return _exitCode; }

private:
    int _line;
    std::string _problem;
    int _exitCode;
};

class ScriptRunner {
public:
    /// Most game time `settle` waits, in seconds.
    static constexpr double kSettleLimit = 120.0;

    /// Collects the session's events and the log from now on; dumps go to `out`.
    ScriptRunner(GameSession& session, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    /// Runs every line of `in` as it is read; throws ScriptError at the first line that is
    /// malformed or fails (the lines before it have run).
    void Run(std::istream& in);

    /// The dump of the current state (what `dump` prints, without the newline); clears the
    /// collected events and log lines.
    std::string Dump();

private:
    /// Reads line `number` into `line` (without its end); false at the end of the script.
    /// Throws ScriptError when the line is too long or the stream fails to read.
    static bool ReadLine(std::istream& in, std::string& line, int number);
    void Execute(const std::vector<std::string>& words, int number);
    /// Reads the rows and `end` of a board block that started at line `boardLine`.
    void ReadBoard(std::istream& in, int& lineNumber, int boardLine);

    GameSession& _session;
    std::ostream& _out;
    int _logSink = 0;
    std::vector<GameEvent> _events;
    std::vector<std::string> _log;
};

}  // namespace upshot
