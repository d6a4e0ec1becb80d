// The page's rules for a stored entry of its save folder, on any entry. An input is either an
// entry's description (the JSON the page makes of a stored record) or, when it is not JSON, a
// stored key of any bytes. Whatever it holds, an accepted entry names a path inside /save with
// no empty, "." or ".." part, is a plain file or a folder (the folder itself only as a folder),
// and the verdict the page reads back is one JSON object.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "platform/StoredEntryCheck.h"

using namespace upshot;

namespace {

void CheckVerdict(const StoredEntryCheck::Verdict& v) {
    const nlohmann::json j = nlohmann::json::parse(v.ToJson(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j["ok"] != v.Ok)
        fuzz::Fail("the verdict does not read back: " + v.ToJson());
    if (!v.Ok) {
        if (v.Reason.empty()) fuzz::Fail("a refusal without a reason");
        return;
    }
    const std::string& p = v.Path;
    if (p != "/save" && p.rfind("/save/", 0) != 0) fuzz::Fail("accepted outside /save: " + p);
    if (p == "/save" && !v.Folder) fuzz::Fail("the folder itself accepted as a file");
    if (p.find('\0') != std::string::npos || p.find("//") != std::string::npos || p.back() == '/' ||
        p.find("/./") != std::string::npos || p.find("/../") != std::string::npos || p.size() < 3 ||
        p.compare(p.size() - 3, 3, "/..") == 0 || p.compare(p.size() - 2, 2, "/.") == 0)
        fuzz::Fail("accepted a path that is not normalised: " + p);
    if (v.Mode != (v.Folder ? 040755u : 0100644u)) fuzz::Fail("a mode of another kind");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MuteLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Text(data, size));
    CheckVerdict(StoredEntryCheck::Check("/save", text));
    // The same bytes as a key, on a file and on a folder entry.
    for (const char* mode : {"33188", "16877"}) {
        nlohmann::json d = {{"record", true}, {"contents", "bytes"}, {"size", 1}};
        d["key"] = text;
        d["mode"] = nlohmann::json::parse(mode);
        CheckVerdict(StoredEntryCheck::Check(
            "/save", d.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    }
    return 0;
}
