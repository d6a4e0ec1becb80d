#pragma once
// A whole file read as it is stored, for tests that compare or edit what the game wrote or ships.

#include <fstream>
#include <sstream>
#include <string>

namespace upshot::test {

/// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace upshot::test
