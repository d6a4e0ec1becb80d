#pragma once
/// A load request for one settings record by resource path: the caller checks IsDone() until
/// it is true, then takes Asset(). Loads are synchronous here, so the first check completes it.

#include <memory>
#include <string>
#include <utility>

#include "framework/config/ResourceStore.h"

namespace upshot {

template <class T>
class ConfigurationRequest {
public:
    explicit ConfigurationRequest(std::string path) : _path(std::move(path)) {}

    /// The resource path asked for, e.g. "_Configuration/GUI".
    const std::string& Path() const { return _path; }

    /// Loads on the first call; true from then on. Throws "FILE: FIELD: problem" for a
    /// malformed file.
    bool IsDone() {
        if (!_done) {
            _asset = std::dynamic_pointer_cast<T>(ResourceStore::Load(_path));
            _done = true;
        }
        return true;
    }

    /// The loaded record; nullptr when there is none of type T at the path.
    std::shared_ptr<T> Asset() {
        IsDone();
        return _asset;
    }

private:
    std::string _path;
    bool _done = false;
    std::shared_ptr<T> _asset;
};

}  // namespace upshot
