#pragma once
/// Weak references to scene objects: an index plus a generation, zero meaning null. The
/// generation is bumped when a slot is reused, so a handle to a destroyed object resolves to
/// nothing. No raw pointer to a scene object is kept across frames; keep a handle.

#include <unordered_map>
#include <unordered_set>

#include "platform/Ids.h"

namespace upshot {

class GameObject;

/// Resolves an id through the current engine; nullptr when the object no longer exists.
GameObject* ResolveObject(ObjectId id);

/// Maps the ids of a template's objects to the ids of their copies during Instantiate.
class ObjectRemap {
public:
    void Add(ObjectId from, ObjectId to) { _map[from] = to; }
    /// The copy's id for an id inside the copied tree; other ids are returned unchanged.
    ObjectId Map(ObjectId id) const {
        auto it = _map.find(id);
        return it == _map.end() ? id : it->second;
    }

private:
    std::unordered_map<ObjectId, ObjectId, ObjectIdHash> _map;
};

/// Notes every handle made or assigned while Instantiate copies components, so the copies'
/// handles can be pointed at the copied objects afterwards: a component copied by its copy
/// constructor needs no remapping code of its own. Handles made and dropped during the copy
/// (temporaries) are forgotten again.
class HandleCopyScope {
public:
    HandleCopyScope() : _previous(s_active) { s_active = this; }
    ~HandleCopyScope() { s_active = _previous; }
    HandleCopyScope(const HandleCopyScope&) = delete;
    HandleCopyScope& operator=(const HandleCopyScope&) = delete;

    /// Remaps every noted handle that is still alive.
    void Apply(const ObjectRemap& map) {
        for (ObjectId* id : _ids) *id = map.Map(*id);
    }

    static void Note(ObjectId* id) {
        if (s_active) s_active->_ids.insert(id);
    }
    static void Forget(ObjectId* id) {
        if (s_active) s_active->_ids.erase(id);
    }

private:
    static inline HandleCopyScope* s_active = nullptr;
    HandleCopyScope* _previous;
    std::unordered_set<ObjectId*> _ids;
};

/// A weak reference to a scene object (T = GameObject) or to the first component of type T on it.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(ObjectId id) : _id(id) { HandleCopyScope::Note(&_id); }
    Handle(const T* target);  // defined in GameObject.h
    Handle(const Handle& o) : _id(o._id) { HandleCopyScope::Note(&_id); }
    Handle& operator=(const Handle& o) {
        _id = o._id;
        HandleCopyScope::Note(&_id);
        return *this;
    }
    ~Handle() { HandleCopyScope::Forget(&_id); }

    T* Get() const;  // defined in GameObject.h
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    /// True while the object exists.
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }

    ObjectId Id() const { return _id; }
    void Reset() { _id = {}; }
    bool operator==(const Handle& o) const { return _id == o._id; }

    /// The handle of the copy when the target lies in a tree being instantiated.
    void Remap(const ObjectRemap& map) { _id = map.Map(_id); }

private:
    ObjectId _id;
};

}  // namespace upshot
