#pragma once
/// Where a shown text is written: into a string to show, or only into a fingerprint, so that a
/// frame can tell whether any text changed without building one (and without allocating).
/// A text is one function that writes it; what it shows is all it depends on, so it is never
/// stale.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace upshot {

class TextWriter {
public:
    /// Writes into a fingerprint only.
    TextWriter() = default;
    /// Appends to `out`.
    explicit TextWriter(std::string& out) : _out(&out) {}

    TextWriter& operator<<(std::string_view text) {
        if (_out) _out->append(text);
        for (unsigned char c : text) _hash = (_hash ^ c) * 1099511628211ull;
        return *this;
    }
    TextWriter& operator<<(const char* text) { return *this << std::string_view(text); }
    TextWriter& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextWriter& operator<<(long long value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return *this << std::string_view(digits, size_t(end - digits));
    }
    TextWriter& operator<<(int value) { return *this << static_cast<long long>(value); }
    TextWriter& operator<<(long value) { return *this << static_cast<long long>(value); }

    /// The fingerprint of everything written so far (64-bit FNV-1a).
    uint64_t Hash() const { return _hash; }

private:
    std::string* _out = nullptr;
    uint64_t _hash = 14695981039346656037ull;
};

}  // namespace upshot
