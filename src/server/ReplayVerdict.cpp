/*
 * Writes a verdict as one line of JSON and reads it back, with both directions taking fault names
 * from one table. Reading is all or nothing: a missing key, a wrong type or an unknown fault name
 * gives an Unplayable verdict, not a half-filled one.
 */
#include "server/ReplayVerdict.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace upshot::server {

namespace {
// One entry per ReplayFault value; a new value needs its entry here and a larger array size. The
// names are what FromJson matches, so both ends of a message must agree on them.
constexpr std::array<std::pair<ReplayFault, const char*>, 7> kNames{{
    {ReplayFault::None, "none"},
    {ReplayFault::Malformed, "malformed"},
    {ReplayFault::OtherVersion, "other-version"},
    {ReplayFault::RefusedDrawing, "refused-drawing"},
    {ReplayFault::ResultMismatch, "result-mismatch"},
    {ReplayFault::WrongSeed, "wrong-seed"},
    {ReplayFault::Unplayable, "unplayable"},
}};
}  // namespace

const char* ReplayFaultName(ReplayFault fault) {
    for (const auto& [value, name] : kNames) {
        if (value == fault) return name;
    }
    // Reached only by a value that has no entry in the table.
    return "unplayable";
}

std::optional<ReplayFault> ReplayFaultFromName(const std::string& name) {
    for (const auto& [value, text] : kNames) {
        if (name == text) return value;
    }
    return std::nullopt;
}

std::string ReplayVerdict::ToJson() const {
    nlohmann::json json{{"fault", ReplayFaultName(fault)},
                        {"detail", detail},
                        {"mode", mode},
                        {"date", date},
                        {"seed", seed},
                        {"score", score},
                        {"turns", turns}};
    // A detail with invalid UTF-8 must not stop the answer: replace what cannot be written.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ReplayVerdict ReplayVerdict::FromJson(const std::string& text) {
    try {
        // Syntax errors, absent keys and type mismatches all derive from
        // nlohmann::json::exception, so the single handler below covers the parse and every field
        // read.
        const auto json = nlohmann::json::parse(text);
        const auto fault = ReplayFaultFromName(json.at("fault").get<std::string>());
        if (!fault) return Refused(ReplayFault::Unplayable, "the replay could not be played");
        ReplayVerdict verdict;
        verdict.fault = *fault;
        verdict.detail = json.at("detail").get<std::string>();
        verdict.mode = json.at("mode").get<std::string>();
        verdict.date = json.at("date").get<std::string>();
        verdict.seed = json.at("seed").get<uint64_t>();
        verdict.score = json.at("score").get<int64_t>();
        verdict.turns = json.at("turns").get<int>();
        return verdict;
    } catch (const nlohmann::json::exception&) {
        return Refused(ReplayFault::Unplayable, "the replay could not be played");
    }
}

}  // namespace upshot::server
