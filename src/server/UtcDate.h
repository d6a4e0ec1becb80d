#pragma once
/// Calendar dates in UTC, as the daily board names them ("2026-12-25").

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace upshot::server {

/// The date of a moment in UTC, "YYYY-MM-DD".
std::string UtcDateOf(std::chrono::system_clock::time_point moment);
/// The date one day before `date` (a valid "YYYY-MM-DD"), or nothing for an invalid date.
std::optional<std::string> PreviousUtcDate(std::string_view date);
/// Whether `text` is a real calendar date written "YYYY-MM-DD" (years 2000 to 2999).
bool IsUtcDate(std::string_view text);

}  // namespace upshot::server
