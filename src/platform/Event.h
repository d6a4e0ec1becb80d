#pragma once
/// Multicast handler lists: subscribing appends a handler, unsubscribing removes the last equal
/// handler (same object, same operation), raising calls the handlers in subscription order.

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace upshot {

template <class... Args>
class Event {
public:
    /// Appends `method` of `target`.
    template <class T>
    void Add(T* target, void (T::*method)(Args...)) {
        Handler h;
        h.target = target;
        h.key = KeyOf(method);
        h.call = [target, method](Args... args) { (target->*method)(args...); };
        _handlers.push_back(std::move(h));
    }

    /// Appends a free callable; `owner` and `tag` together identify it for Remove.
    void Add(const void* owner, int tag, std::function<void(Args...)> fn) {
        Handler h;
        h.target = owner;
        h.key = {};
        std::memcpy(h.key.data(), &tag, sizeof tag);
        h.isFree = true;
        h.call = std::move(fn);
        _handlers.push_back(std::move(h));
    }

    /// Removes the last handler equal to `method` of `target`; does nothing if there is none.
    template <class T>
    void Remove(T* target, void (T::*method)(Args...)) {
        RemoveLast(target, KeyOf(method), false);
    }

    void Remove(const void* owner, int tag) {
        Key key{};
        std::memcpy(key.data(), &tag, sizeof tag);
        RemoveLast(owner, key, true);
    }

    /// Calls every handler in subscription order. Handlers added or removed while raising take
    /// effect from the next raise (the list is snapshotted, as with immutable delegates).
    void Raise(Args... args) const {
        if (_handlers.empty()) return;
        if (_handlers.size() == 1) {
            auto call = _handlers.front().call;
            call(args...);
            return;
        }
        auto snapshot = _handlers;
        for (auto& h : snapshot) h.call(args...);
    }

    bool Empty() const { return _handlers.empty(); }
    size_t Count() const { return _handlers.size(); }
    void Clear() { _handlers.clear(); }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;

    struct Handler {
        const void* target = nullptr;
        Key key{};
        bool isFree = false;
        std::function<void(Args...)> call;
    };

    template <class M>
    static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
        Key key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    void RemoveLast(const void* target, const Key& key, bool isFree) {
        for (size_t i = _handlers.size(); i-- > 0;) {
            auto& h = _handlers[i];
            if (h.target == target && h.key == key && h.isFree == isFree) {
                _handlers.erase(_handlers.begin() + long(i));
                return;
            }
        }
    }

    std::vector<Handler> _handlers;
};

}  // namespace upshot
