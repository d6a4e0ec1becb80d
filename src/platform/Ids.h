#pragma once
/// The ids of the engine's pooled things: scene objects, scenes, routines and tasks, tweens. An
/// id is a slot index plus the slot's generation when the id was made, index 0 meaning null; a
/// slot's generation changes when it is freed, so an id outlives what it named without ever
/// naming its successor (see SlotPool).

#include <cstddef>
#include <cstdint>
#include <functional>

namespace upshot {

/// A slot index plus the slot's generation; `Tag` keeps the kinds of id apart.
template <class Tag>
struct SlotId {
    uint32_t Index = 0;  ///< 0 = null
    uint32_t Generation = 0;
    explicit operator bool() const { return Index != 0; }
    bool operator==(const SlotId&) const = default;
};

/// A scene object (see Handle for the typed weak reference).
using ObjectId = SlotId<struct ObjectTag>;
/// A running routine or task; stale once it has ended.
using CoroutineId = SlotId<struct CoroutineTag>;
/// A tween or delayed call; stale once it has completed or been killed.
using TweenId = SlotId<struct TweenTag>;

struct ObjectIdHash {
    size_t operator()(ObjectId id) const noexcept {
        // 64 bits whatever the width of size_t (32 in the browser build).
        return std::hash<uint64_t>{}((uint64_t(id.Index) << 32) | id.Generation);
    }
};

/// A loaded scene; scenes are numbered in load order, 0 being the persistent scene.
using SceneId = uint32_t;

}  // namespace upshot
