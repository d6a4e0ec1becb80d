#pragma once
/// Gives a settings record type its static `instance`: the record of that type, loaded on
/// first use and handed out for the rest of the run (`class GUIConfiguration : public
/// ConfigurationOf<GUIConfiguration>`).

#include <memory>
#include <utility>

#include "framework/config/Configuration.h"

namespace upshot {

template <class T>
class ConfigurationOf : public Configuration {
public:
    const char* Kind() const override { return T::KindName; }

    /// The record of type T, loaded when none is held or the held one has been destroyed;
    /// nullptr when there is no such record (every later call tries again). The pointer stays
    /// valid until the record is replaced or destroyed.
    static T* instance() {
        if (!_instance || _instance->IsDestroyed()) _instance = Configuration::Load<T>();
        return _instance.get();
    }

    /// Replaces the held record (nullptr: the next `instance()` loads again).
    static void SetInstance(std::shared_ptr<T> record) { _instance = std::move(record); }

private:
    static inline std::shared_ptr<T> _instance;
};

}  // namespace upshot
