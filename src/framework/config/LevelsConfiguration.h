#pragma once
/// Level settings of a game built on the framework; it has no fields of its own yet.

#include "framework/config/ConfigurationOf.h"

namespace upshot {

class LevelsConfiguration : public ConfigurationOf<LevelsConfiguration> {
public:
    static constexpr const char* KindName = "LevelsConfiguration";

    void ReadFields(ConfigurationReader&) override {}
};

}  // namespace upshot
