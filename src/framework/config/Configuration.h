#pragma once
/// Base of the framework's settings records: designer data shipped in the resource store under
/// "_Configuration", one record per file, found by its kind. Offers the loading operations.

#include <memory>
#include <string>
#include <string_view>

#include "framework/config/ConfigurationRequest.h"
#include "framework/config/ResourceStore.h"

namespace upshot {

class ConfigurationReader;

class Configuration {
public:
    /// The resource path that holds every settings record.
    static constexpr const char* Folder = "_Configuration";

    virtual ~Configuration() = default;

    /// The record's type name, as its file names it in "kind" (e.g. "GUIConfiguration").
    virtual const char* Kind() const = 0;
    /// Reads the record's fields from its file; throws "FILE: FIELD: problem".
    virtual void ReadFields(ConfigurationReader& reader) = 0;

    /// True once the resource store has let go of the record; `instance` accessors then load
    /// it again.
    bool IsDestroyed() const { return _destroyed; }

    /// The first record of type T under "_Configuration" (the store's order is by file name),
    /// or nothing.
    template <class T>
    static std::shared_ptr<T> Load() {
        return std::dynamic_pointer_cast<T>(Load(std::string_view(T::KindName)));
    }

    /// The first record of the type named `typeName` under "_Configuration"; nothing when
    /// there is none or no settings record type has that name.
    static std::shared_ptr<Configuration> Load(std::string_view typeName);

    /// A request for the record of type T stored under the name formed from T's name
    /// (AsyncPathFor); it completes on the first check.
    template <class T>
    static ConfigurationRequest<T> LoadAsync() {
        return ConfigurationRequest<T>(AsyncPathFor(T::KindName));
    }

    /// "_Configuration/" + `typeName` with every "Configuration" removed:
    /// "_Configuration/GUI" for "GUIConfiguration".
    static std::string AsyncPathFor(std::string_view typeName);

private:
    friend class ResourceStore;
    bool _destroyed = false;
};

}  // namespace upshot
