#pragma once
/// Slots addressed by generation-checked ids: the storage behind the engine's scene objects,
/// routines, tasks and tweens. A freed slot's generation is bumped, so an id kept past the end
/// of what it named resolves to nothing even after the slot holds something new; freed slots are
/// reused, the most recently freed first, so the storage stops growing once a game has reached
/// its peak.
///
/// `Id` is an aggregate `{Index, Generation}` (see Ids.h). Index 0 is never used: a
/// default-constructed id is null. The generation skips 0 when it wraps, so a stale id can only
/// come back to life after a full turn of its generation type.

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace upshot {

template <class T, class Id>
class SlotPool {
public:
    using Generation = decltype(Id{}.Generation);

    SlotPool() : _slots(1) {}

    /// Stores `value` in a free slot (or a new one) and returns its id. May move the values of
    /// other slots: pointers from Get/At are not kept across an Add.
    Id Add(T value) {
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = uint32_t(_slots.size());
            _slots.emplace_back();
        }
        Slot& s = _slots[index];
        s.value = std::move(value);
        s.live = true;
        _count++;
        return Id{index, s.generation};
    }

    /// The value `id` names, or nullptr when the id is null, stale or from elsewhere.
    T* Get(Id id) {
        if (!id.Index || id.Index >= _slots.size()) return nullptr;
        Slot& s = _slots[id.Index];
        return s.live && s.generation == id.Generation ? &s.value : nullptr;
    }
    const T* Get(Id id) const { return const_cast<SlotPool*>(this)->Get(id); }

    /// Frees the slot `id` names and hands its value back, so that the caller can destroy it
    /// after the slot is free again (a destructor may call back into the pool). A stale id frees
    /// nothing and gives a default value.
    T Remove(Id id) {
        if (!Get(id)) return T{};
        Slot& s = _slots[id.Index];
        T value = std::exchange(s.value, T{});
        s.live = false;
        if (++s.generation == Generation{0}) s.generation = 1;
        _free.push_back(id.Index);
        _count--;
        return value;
    }

    /// Live values.
    size_t Count() const { return _count; }

    /// One past the highest slot index. Walking indices 1 to End() with At visits the live values
    /// in slot order; re-read End() each step when the walk may add.
    uint32_t End() const { return uint32_t(_slots.size()); }
    /// The live value in slot `index` (1 to End() - 1), or nullptr when the slot is free.
    T* At(uint32_t index) { return _slots[index].live ? &_slots[index].value : nullptr; }
    const T* At(uint32_t index) const {
        return _slots[index].live ? &_slots[index].value : nullptr;
    }
    /// The id of what slot `index` holds now (stale when the slot is free).
    Id IdAt(uint32_t index) const { return Id{index, _slots[index].generation}; }

private:
    struct Slot {
        T value{};
        Generation generation = 1;
        bool live = false;
    };
    std::vector<Slot> _slots;  // slot 0 unused: index 0 means null
    std::vector<uint32_t> _free;
    size_t _count = 0;
};

}  // namespace upshot
