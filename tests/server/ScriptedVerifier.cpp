/*
 * Writes and reads a small text format of key=value fields that stands for a recorded game. Bytes
 * turns a ScriptedReplay into that text, and Verify parses it again and first obeys the `do`
 * field: refuse, throw, abort, block or eat memory. Other actions, and "wait" once its file
 * exists, go on to a verdict built from the remaining fields. Nothing is kept between calls, so a
 * verdict depends on the bytes and, for "wait", on the file system.
 */
#include "server/ScriptedVerifier.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace upshot::test {

using server::ReplayFault;
using server::ReplayVerdict;

uint64_t ScriptedDailySeed(const std::string& date) {
    uint64_t hash = 1469598103934665603ull;
    // The cast keeps characters above 127 from being sign-extended, so the seed does not depend on
    // whether char is signed. The product wraps modulo 2^64, as unsigned arithmetic does.
    for (const char c : date) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Clears the top bit, so the seed also fits a signed 64-bit integer.
    return hash >> 1;
}

// Verify splits the text at whitespace, so no field value, the `until` path included, may contain
// a space.
std::string ScriptedReplay::Bytes() const {
    std::ostringstream out;
    out << "upshot-test-replay\nmode=" << mode << " date=" << date
        << " seed=" << (seed ? seed : ScriptedDailySeed(date)) << " score=" << score
        << " turns=" << turns << " nonce=" << nonce << " do=" << action;
    if (!until.empty()) out << " until=" << until;
    out << "\n";
    return out.str();
}

ReplayVerdict ScriptedVerifier::Verify(std::string_view bytes) {
    static constexpr std::string_view kMagic = "upshot-test-replay\n";
    // substr shortens its count to what is there, so input shorter than the header simply compares
    // unequal.
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        return ReplayVerdict::Refused(ReplayFault::Malformed, "no replay header");
    }
    std::map<std::string, std::string> fields;
    std::istringstream in{std::string(bytes.substr(kMagic.size()))};
    for (std::string item; in >> item;) {
        const auto equals = item.find('=');
        if (equals == std::string::npos) {
            return ReplayVerdict::Refused(ReplayFault::Malformed, "bad field");
        }
        // Splits at the first equals sign, so a value may contain more of them. A repeated key
        // keeps its last value.
        fields[item.substr(0, equals)] = item.substr(equals + 1);
    }
    // A missing `do` gives an empty action, which matches no branch below and is handled like
    // "ok".
    const std::string action = fields["do"];
    if (action == "malformed") return ReplayVerdict::Refused(ReplayFault::Malformed, "truncated");
    if (action == "version") {
        return ReplayVerdict::Refused(ReplayFault::OtherVersion,
                                      "recorded with other designer data");
    }
    if (action == "refuse") {
        return ReplayVerdict::Refused(ReplayFault::RefusedDrawing, "turn 3: figure not recognised");
    }
    if (action == "mismatch") {
        return ReplayVerdict::Refused(ReplayFault::ResultMismatch, "recorded 900, replayed 40");
    }
    if (action == "seed") {
        return ReplayVerdict::Refused(ReplayFault::WrongSeed, "not the seed of 2026-12-25");
    }
    if (action == "throw") throw std::runtime_error("a failure inside the rules");
    if (action == "crash") std::abort();
    // Sleeps and uses almost no processor time, so only a limit on elapsed time can end it.
    if (action == "hang") {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (action == "spin") {
        // Computes for ever: the processor-time limit stops it.
        volatile uint64_t n = 0;
        for (;;) n = uint64_t(n) + 1;
    }
    if (action == "wait") {
        while (!std::filesystem::exists(fields["until"])) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (action == "hog") {
        // Touches memory until the worker's limit stops it (2 GiB at most, for a build without
        // one).
        std::vector<char*> blocks;
        while (blocks.size() < 128) {
            char* block = static_cast<char*>(std::malloc(16 << 20));
            if (!block) throw std::bad_alloc();
            // Writing to the block makes the system back it with real memory; malloc alone may
            // only reserve addresses.
            std::memset(block, 1, 16 << 20);
            blocks.push_back(block);
        }
        return ReplayVerdict::Refused(ReplayFault::None, "ate 2 GiB unhindered");
    }
    ReplayVerdict verdict;
    // at throws for a missing field and the number conversions throw for text that is no number or
    // out of range. All of these end as Malformed.
    try {
        verdict.mode = fields.at("mode");
        verdict.date = fields.at("date");
        verdict.seed = std::stoull(fields.at("seed"));
        verdict.score = std::stoll(fields.at("score"));
        verdict.turns = std::stoi(fields.at("turns"));
    } catch (const std::exception&) {
        return ReplayVerdict::Refused(ReplayFault::Malformed, "missing field");
    }
    return verdict;
}

}  // namespace upshot::test
