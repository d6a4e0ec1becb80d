/*
 * Plays a session turn by turn: wait until the game is idle, let the bot choose a drawing from the
 * occupied cells, draw it through the session's pointer, and count the turn only if the game
 * raised its event for it. The event listener and the log sink write into locals of the run by
 * reference while the session steps, so both are removed before the report is returned. Problems
 * met in the loop, exceptions included, end it with a text in the report.
 */
#include "app/HeadlessRunner.h"

#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Log.h"
#include "ui/GameMenuController.h"

namespace upshot {

std::string AutoplayReport::ToJson() const {
    nlohmann::ordered_json j;
    j["seed"] = seed;
    j["turns"] = turns;
    j["rowsCleared"] = rowsCleared;
    j["combos"] = combos;
    j["missionsCompleted"] = missionsCompleted;
    j["losses"] = losses;
    j["errors"] = errors;
    j["frames"] = frames;
    j["meanCpuMicrosPerFrame"] = std::round(meanCpuMicrosPerFrame * 100) / 100;
    if (!failure.empty()) j["failure"] = failure;
    // The indent of -1 keeps the output on one line. Bytes that are not valid UTF-8, which an
    // exception's text in `failure` could hold, are replaced instead of making dump throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

/// Counts the missions of every game manager the run has seen (a restart starts a new count).
class MissionTally {
public:
    void Observe(const GameManager& gm) {
        const ObjectId id = gm.GetGameObject().Id();
        if (!(id == _manager)) {
            // A manager's count is banked when another takes its place: readings of 2 and 3 from
            // one manager, then 1 from the next, total 3 + 1 = 4.
            _earlier += _current;
            _current = 0;
            _manager = id;
        }
        if (const MissionController* mc = gm.MissionController())
            _current = mc->MissionsCompleted();
    }
    int Total() const { return _earlier + _current; }

private:
    ObjectId _manager;
    int _earlier = 0;
    int _current = 0;
};

}  // namespace

AutoplayReport HeadlessRunner::Autoplay(int turns, uint32_t seed) {
    AutoplayReport report;
    report.seed = seed;
    int drawn = 0;
    _session.GameEvents.Add(this, 0, [&](const GameEvent& e) {
        if (e.name == "OnClearedLineEvent") ++report.rowsCleared;
        if (e.name == "OnComboEvent") ++report.combos;
        if (e.name == "DrawnFigureEvent") ++drawn;
    });
    // The sink hears log lines only from here until RemoveSink, so earlier errors are not counted.
    const int sink = Log::AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Error) ++report.errors;
        // The end of a game is only told through the log.
        if (text == "end game, win: False") ++report.losses;
    });

    MissionTally missions;
    const uint64_t firstFrame = _session.engine().Time().FrameCount;
    const std::clock_t cpuStart = std::clock();
    try {
        const DrawingController* dc = _session.gm().GetDrawingController();
        const Bot bot(BotRules::From(*_session.gm().Configuration,
                                     dc ? dc->DrawingCancellationZoneHeight : 1.0f));
        int refused = 0;
        while (report.turns < turns) {
            // Settle also returns true at once while the game is paused, so an open loss panel is
            // dealt with after it.
            if (!_session.Settle(kSettleLimit)) {
                report.failure = "the game was still busy after 120 s of game time";
                break;
            }
            // After a loss the summary waits for its control; the player goes on at once.
            if (GameMenuController* menus = _session.Menus();
                menus && menus->OpenPanel() == PanelNameID::GameoverLose)
                menus->Continue();
            // Fetched anew each turn, because a restart replaces the manager and an older
            // reference would dangle.
            GameManager& gm = _session.gm();
            missions.Observe(gm);
            // A daily game that has ended takes no more turns: the run is complete.
            if (gm.GameOver()) break;
            const std::vector<Int2>* allowed =
                gm.IsTutorial() ? &gm.Configuration->TutorialAllowedDrawPoints : nullptr;
            const std::vector<Int2> drawing =
                bot.ChooseDrawing(Occupancy::Of(gm.GridObjects), allowed);
            if (drawing.empty()) {
                report.failure = "no legal drawing on turn " + std::to_string(report.turns + 1);
                break;
            }
            const int before = drawn;
            _session.Draw(drawing);
            if (drawn == before) {
                // The game did not take the drawing; a second refusal in a row means the
                // player's model of the board is wrong, so stop instead of spinning.
                if (++refused >= 2) {
                    report.failure =
                        "the game refused the drawing on turn " + std::to_string(report.turns + 1);
                    break;
                }
                // The turn is not counted, so the loop settles and tries it again.
                continue;
            }
            refused = 0;
            ++report.turns;
        }
        // Lets the last drawing play out so that its clears and combos still reach the listeners.
        if (report.failure.empty() && !_session.Settle(kSettleLimit))
            report.failure = "the game was still busy after 120 s of game time";
        if (GameManager* gm = GameManager::Instance()) missions.Observe(*gm);
    } catch (const std::exception& e) {
        // Counts gathered so far stay in the report, and the clean-up below still runs.
        report.failure = e.what();
    }
    const std::clock_t cpuEnd = std::clock();

    Log::RemoveSink(sink);
    _session.GameEvents.Remove(this, 0);
    report.missionsCompleted = missions.Total();
    report.frames = _session.engine().Time().FrameCount - firstFrame;
    // clock() returns -1 when processor time is unavailable; the mean then stays 0, as it does
    // with no frames. For example, 0.5 s over 1000 frames gives 500.
    if (report.frames > 0 && cpuEnd != std::clock_t(-1) && cpuStart != std::clock_t(-1))
        report.meanCpuMicrosPerFrame =
            double(cpuEnd - cpuStart) * 1e6 / CLOCKS_PER_SEC / double(report.frames);
    return report;
}

}  // namespace upshot
