/*
 * Maps a URL path to a file under one folder, with its content type and, where the client accepts
 * it, a compressed copy lying beside it. Find checks the path's text first, then the extension,
 * and then has Inside resolve links and confirm that the result is still a regular file under the
 * folder. A request that fails any of these steps gets an empty result, with no hint of which one
 * refused it.
 */
#include "server/StaticFiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace upshot::server {

namespace {
// Also the list of what may be served: Find refuses a file whose extension is not here. As .br and
// .gz are absent, a compressed copy cannot be asked for by its own name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".webmanifest", "application/manifest+json"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
}};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Coding names in HTTP ignore case. Only ASCII letters are folded, so the result does not depend
// on the locale.
bool SameCoding(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root) {
    std::error_code error;
    // Made canonical so that Inside can compare it with canonical file paths. If this fails the
    // path is empty, and Find then refuses every request.
    _root = std::filesystem::weakly_canonical(std::filesystem::absolute(root, error), error);
}

std::string StaticFiles::ContentType(std::string_view fileName) {
    // The last dot counts, so "app.min.js" is looked up as ".js". The comparison is
    // case-sensitive: ".PNG" has no type.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return "";
    const auto extension = fileName.substr(dot);
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return std::string(type);
    }
    return "";
}

// An entry naming the coding decides at once, wherever "*" stands; "*" counts only when no entry
// names it. For "*, gzip;q=0" gzip is refused and br accepted. An empty header accepts nothing.
bool StaticFiles::Accepts(std::string_view acceptEncoding, std::string_view coding) {
    bool star = false;
    double starQuality = 0;
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? "" : acceptEncoding.substr(comma + 1);
        double quality = 1;
        const auto semicolon = item.find(';');
        if (semicolon != std::string_view::npos) {
            const auto parameter = Trim(item.substr(semicolon + 1));
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
                parameter[1] == '=') {
                // strtod gives 0 for text that is not a number, so a malformed quality refuses the
                // coding.
                quality = std::strtod(std::string(parameter.substr(2)).c_str(), nullptr);
            }
            item = item.substr(0, semicolon);
        }
        item = Trim(item);
        if (SameCoding(item, coding)) return quality > 0;
        if (item == "*") {
            star = true;
            starQuality = quality;
        }
    }
    return star && starQuality > 0;
}

std::optional<std::filesystem::path> StaticFiles::Inside(
    const std::filesystem::path& relative) const {
    std::error_code error;
    // canonical fails for a path that does not exist, so a missing file ends here.
    const auto full = std::filesystem::canonical(_root / relative, error);
    if (error) return std::nullopt;
    // Every link resolved: the file must still be under the folder.
    const auto [rootEnd, fullAt] =
        std::mismatch(_root.begin(), _root.end(), full.begin(), full.end());
    // Paths are compared part by part, not as strings, so with the root /srv/web the file
    // /srv/web-old/a.js does not pass. Reaching the end of `full` as well would mean the root
    // folder itself.
    if (rootEnd != _root.end() || fullAt == full.end()) return std::nullopt;
    if (!std::filesystem::is_regular_file(full, error)) return std::nullopt;
    return full;
}

std::optional<StaticFile> StaticFiles::Find(std::string_view urlPath,
                                            std::string_view acceptEncoding) const {
    if (_root.empty() || urlPath.empty() || urlPath.front() != '/') return std::nullopt;
    std::string relative(urlPath.substr(1));
    // Only the bare "/" gets the index page. "/docs/" ends in an empty part and is refused below.
    if (relative.empty()) relative = "index.html";
    // Each part a plain name: no empty part, no "." or "..", no hidden file, no backslash or NUL.
    size_t start = 0;
    for (;;) {
        const auto slash = relative.find('/', start);
        const std::string_view part = std::string_view(relative).substr(
            start, slash == std::string::npos ? slash : slash - start);
        if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    const std::string type = ContentType(relative);
    if (type.empty()) return std::nullopt;
    // The plain file must exist even when a compressed copy would be sent.
    const auto plain = Inside(relative);
    if (!plain) return std::nullopt;
    // The order here decides, not the client's qualities: "gzip;q=1, br;q=0.1" still gets the .br
    // copy if there is one. The type stays that of the plain name, and a copy that Inside refuses
    // is passed over for the next choice.
    for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        if (!Accepts(acceptEncoding, coding)) continue;
        if (const auto compressed = Inside(relative + suffix)) {
            return StaticFile{*compressed, type, coding};
        }
    }
    return StaticFile{*plain, type, ""};
}

}  // namespace upshot::server
