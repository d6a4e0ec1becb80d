#pragma once
/// Settings of the framework's editor tools; it has no fields of its own yet.

#include "framework/config/ConfigurationOf.h"

namespace upshot {

class EditorConfiguration : public ConfigurationOf<EditorConfiguration> {
public:
    static constexpr const char* KindName = "EditorConfiguration";

    void ReadFields(ConfigurationReader&) override {}
};

}  // namespace upshot
