#pragma once
/// An object template named in a settings record; an empty name means none is assigned.

#include <string>

namespace upshot {

struct TemplateReference {
    std::string Name;

    bool IsSet() const { return !Name.empty(); }
    bool operator==(const TemplateReference&) const = default;
};

}  // namespace upshot
