#pragma once
/// The page's files, from one folder only: a request path is mapped to a file inside the folder
/// (never outside it, through "..", a link or anything else), only of the kinds a page is made
/// of, with its content type and the precompressed copy (.br, .gz beside it) the client accepts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace upshot::server {

struct StaticFile {
    std::filesystem::path path;  ///< the file to send (the compressed copy when chosen)
    std::string contentType;
    std::string contentEncoding;  ///< "br", "gzip" or "" for the plain file
};

class StaticFiles {
public:
    /// Serves the files under `root` (which need not exist yet: then nothing is found).
    explicit StaticFiles(const std::filesystem::path& root);

    /// The file for the decoded request path `urlPath` ("/" is "/index.html") given the
    /// request's Accept-Encoding; nothing when it is not one of the page's files.
    std::optional<StaticFile> Find(std::string_view urlPath, std::string_view acceptEncoding) const;

    /// The content type of a file name by its extension; "" for a kind that is never served.
    static std::string ContentType(std::string_view fileName);
    /// Whether an Accept-Encoding header value accepts `coding` (q=0 refuses it; "*" counts).
    static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

private:
    std::optional<std::filesystem::path> Inside(const std::filesystem::path& relative) const;
    std::filesystem::path _root;
};

}  // namespace upshot::server
