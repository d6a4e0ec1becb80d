// The server's reading of a submission before any game is played: the player id, the name and
// the body of a POST, split from one input at its first two zero bytes (player \0 name \0 body).
// The same bytes also go through the verdict message a worker answers with, the Accept-Encoding
// reading of the page's files and the date check. Nothing may crash or throw; a submission
// taken must be one the rules allow, and a refusal must be a 400 or a 413.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "server/ReplayVerdict.h"
#include "server/StaticFiles.h"
#include "server/SubmissionReader.h"
#include "server/UtcDate.h"

using namespace upshot;
using server::SubmissionReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::Text(data, size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    const std::string_view player = input.substr(0, first);
    const std::string_view name =
        first == std::string_view::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string_view body = second == std::string_view::npos ? "" : input.substr(second + 1);

    const auto read = SubmissionReader::Read(player, name, body);
    if (const auto* submission = std::get_if<server::Submission>(&read)) {
        if (!SubmissionReader::IsPlayerId(submission->player)) fuzz::Fail("bad player taken");
        if (SubmissionReader::CheckedName(submission->name) != submission->name) {
            fuzz::Fail("a taken name does not check as itself");
        }
        if (submission->replay.empty() ||
            submission->replay.size() > SubmissionReader::kMaxReplayBytes) {
            fuzz::Fail("a body out of bounds taken");
        }
    } else {
        const int status = std::get<server::ApiRefusal>(read).status;
        if (status != 400 && status != 413) fuzz::Fail("a refusal that is neither 400 nor 413");
    }

    // A worker's answer is read by the server: any bytes give a verdict, and a verdict read
    // writes and reads back the same.
    const auto verdict = server::ReplayVerdict::FromJson(std::string(body));
    const auto again = server::ReplayVerdict::FromJson(verdict.ToJson());
    if (again.fault != verdict.fault || again.score != verdict.score ||
        again.seed != verdict.seed || again.turns != verdict.turns || again.mode != verdict.mode ||
        again.date != verdict.date) {
        fuzz::Fail("a verdict does not read back as itself");
    }

    server::StaticFiles::Accepts(body, "br");
    if (server::IsUtcDate(player) && !server::PreviousUtcDate(player)) {
        fuzz::Fail("a valid date without a day before");
    }
    return 0;
}
