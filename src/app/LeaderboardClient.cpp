/*
 * Keeps finished runs as files and posts them to the server. Queue writes a file named by a hash
 * of its bytes, and Flush lists the folder, posts each file with the player's id and name, and
 * uses the HTTP status to decide whether the file stays or goes. The folder holds the whole queue
 * and nothing is cached in memory, so waiting runs outlast the process. Flush blocks its caller
 * while it talks to the server.
 */
#include "app/LeaderboardClient.h"

#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/Storage.h"

namespace upshot {

namespace {
// Fills the digits from the right, four bits at a time, and keeps leading zeros, so the result is
// always 16 characters: 255 gives "00000000000000ff".
std::string Hex64(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
    return text;
}

/// Names a pending run by its bytes, so one game queued twice is one file.
std::string NameOf(const std::string& replay) {
    // Each byte is mixed in before the multiplication, so byte order matters, and the unsigned
    // product simply wraps. With other constants, a run already waiting would get a second file if
    // queued again.
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : replay) hash = (hash ^ c) * 1099511628211ull;
    return Hex64(hash) + ".replay";
}

// Percent-encodes the UTF-8 bytes for a query string: a space becomes "%20", and "é" becomes
// "%C3%A9". The unsigned char keeps bytes above 127 from turning negative, which isalnum does not
// allow.
std::string Encode(const std::string& text) {
    std::string out;
    char buffer[4];
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}
}  // namespace

// Trailing slashes go because Flush appends a path that starts with one.
LeaderboardClient::LeaderboardClient(std::string serverUrl, std::string folder, std::string name)
    : _serverUrl(std::move(serverUrl)), _folder(std::move(folder)), _name(std::move(name)) {
    while (!_serverUrl.empty() && _serverUrl.back() == '/') _serverUrl.pop_back();
}

bool LeaderboardClient::IsServerUrl(const std::string& url, std::string& problem) {
    const bool http = url.rfind("http://", 0) == 0;
    const bool https = url.rfind("https://", 0) == 0;
    if (!http && !https) {
        problem = "a server is an http:// or https:// address";
        return false;
    }
    std::string rest = url.substr(http ? 7 : 8);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) {
        problem = "a server address is scheme://host[:port], with no path";
        return false;
    }
    return true;
}

std::string LeaderboardClient::PlayerId() {
    const std::string path = _folder + "/player";
    if (Storage::Exists(path)) {
        const std::string known = Storage::ReadAllText(path);
        // Content of another length or with other characters is ignored, and a new id overwrites
        // it.
        if (known.size() >= 8 && known.size() <= 64 &&
            known.find_first_not_of("0123456789abcdef") == std::string::npos) {
            return known;
        }
    }
    std::random_device device;
    // Two 16-digit halves make 32 lowercase hex digits, which passes the check above on the next
    // call.
    const std::string id =
        Hex64((uint64_t(device()) << 32) ^ device()) + Hex64((uint64_t(device()) << 32) ^ device());
    Storage::WriteAllText(path, id);
    return id;
}

void LeaderboardClient::Queue(const std::string& replay) {
    Storage::WriteAllText(_folder + "/pending/" + NameOf(replay), replay);
}

int LeaderboardClient::Pending() const {
    std::error_code error;
    int count = 0;
    // With the error code, a folder that cannot be opened, such as one not yet made, gives an
    // empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(_folder + "/pending", error)) {
        if (entry.path().extension() == ".replay") ++count;
    }
    return count;
}

std::vector<std::string> LeaderboardClient::Flush() {
    std::vector<std::string> lines;
    // Paths are gathered first because the loop below deletes files, and changing a directory
    // while iterating over it gives unspecified results.
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(_folder + "/pending", error)) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path());
    }
    // Returning here means no player id is made and no connection is tried when nothing waits.
    if (files.empty()) return lines;
    const std::string player = PlayerId();
    httplib::Client client(_serverUrl);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(20, 0);
    client.set_write_timeout(10, 0);
    for (const auto& file : files) {
        std::string replay;
        try {
            replay = Storage::ReadAllText(file.string());
        } catch (const std::exception&) {
            // The file stays in place and the remaining runs are still sent.
            continue;
        }
        const std::string path = "/api/v1/runs?player=" + Encode(player) + "&name=" + Encode(_name);
        const auto result = client.Post(path.c_str(), replay, "application/octet-stream");
        const int status = result ? result->status : 0;
        // Status 0 means no response arrived. It and the listed codes leave the file for the next
        // Flush; any other status goes on to the delete below.
        if (status == 0 || status == 408 || status == 429 || status >= 500 || status == 404 ||
            status == 405) {
            lines.push_back("the daily board at " + _serverUrl +
                            " cannot take the game now; it is sent later");
            continue;
        }
        const auto body = nlohmann::json::parse(result->body, nullptr, false);
        if (status == 200 || status == 201) {
            lines.push_back("daily board " + body.value("date", std::string("?")) + ": rank " +
                            std::to_string(body.value("rank", 0)) + " of " +
                            std::to_string(body.value("players", 0)) + " (this game " +
                            std::to_string(body.value("score", 0)) + " points, best " +
                            std::to_string(body.contains("best") && body["best"].is_object()
                                               ? body["best"].value("score", 0)
                                               : 0) +
                            ")");
        } else {
            // A body that is not a JSON object leaves the reason empty, but the status is still
            // shown.
            lines.push_back("the daily board refused the game (" + std::to_string(status) + "): " +
                            (body.is_object() ? body.value("message", std::string("")) : ""));
        }
        // Deleted only after the server's answer has been handled, so a run interrupted before
        // this point is sent again.
        Storage::Delete(file.string());
    }
    return lines;
}

}  // namespace upshot
