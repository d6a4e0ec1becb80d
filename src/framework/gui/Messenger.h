#pragma once
/// A string-keyed event messenger: listeners are added and removed by event name, a broadcast
/// calls every listener of its name in the order added. All listeners of one name take the same
/// argument types; mixing them is an error (MessengerError), as is removing from a name that has
/// no listeners. A broadcast to a name without listeners does nothing unless the caller asks for
/// RequireListener.

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace upshot {

enum class MessengerMode { DontRequireListener, RequireListener };

class MessengerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Messenger {
public:
    /// Appends `method` of `target` to the listeners of `name`.
    template <class T, class... A>
    static void AddListener(const std::string& name, T* target, void (T::*method)(A...)) {
        Listener l{target, KeyOf(method), false,
                   MakeCall<std::decay_t<A>...>(
                       [target, method](std::decay_t<A>... args) { (target->*method)(args...); })};
        Add(name, Signature<std::decay_t<A>...>(), std::move(l));
    }
    /// Appends a callable taking A... (given explicitly); `owner` and `tag` together identify
    /// it for RemoveListener.
    template <class... A>
    static void AddListener(const std::string& name, const void* owner, int tag,
                            std::type_identity_t<std::function<void(A...)>> fn) {
        Add(name, Signature<std::decay_t<A>...>(),
            Listener{owner, KeyOf(tag), true, MakeCall<std::decay_t<A>...>(std::move(fn))});
    }

    /// Removes `method` of `target` from the listeners of `name` (nothing when it is not among
    /// them); the name's entry goes with its last listener.
    template <class T, class... A>
    static void RemoveListener(const std::string& name, T* target, void (T::*method)(A...)) {
        Remove(name, Signature<std::decay_t<A>...>(), target, KeyOf(method), false);
    }
    template <class... A>
    static void RemoveListener(const std::string& name, const void* owner, int tag) {
        Remove(name, Signature<std::decay_t<A>...>(), owner, KeyOf(tag), true);
    }

    /// Calls every listener of `name` in the order added; nothing when there is none.
    template <class... A>
    static void Broadcast(const std::string& name, const A&... args) {
        Broadcast(MessengerMode::DontRequireListener, name, args...);
    }
    template <class... A>
    static void Broadcast(MessengerMode mode, const std::string& name, const A&... args) {
        using Call = std::function<void(std::decay_t<A>...)>;
        auto calls = Listeners(name, Signature<std::decay_t<A>...>(), mode);
        for (auto& call : calls) (*static_cast<Call*>(call.get()))(args...);
    }

    static bool HasListeners(const std::string& name);
    static size_t ListenerCount(const std::string& name);
    /// Forgets every listener of every name (tests, app shutdown).
    static void Cleanup();

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    struct SignatureInfo {
        std::type_index type;
        std::string text;  // for error messages
    };
    struct Listener {
        const void* target;
        Key key;
        bool isFree;
        std::shared_ptr<void> call;  // a std::function of the name's signature
    };

    template <class... A>
    static SignatureInfo Signature() {
        return {std::type_index(typeid(void (*)(A...))), typeid(void (*)(A...)).name()};
    }
    template <class... A, class F>
    static std::shared_ptr<void> MakeCall(F fn) {
        return std::make_shared<std::function<void(A...)>>(std::move(fn));
    }
    template <class M>
    static Key KeyOf(M value) {
        static_assert(sizeof(M) <= sizeof(Key), "handler key too large");
        Key key{};
        std::memcpy(key.data(), &value, sizeof(M));
        return key;
    }

    static void Add(const std::string& name, const SignatureInfo& signature, Listener listener);
    static void Remove(const std::string& name, const SignatureInfo& signature, const void* target,
                       const Key& key, bool isFree);
    /// A snapshot of the calls of `name`, checked against the broadcast's signature and mode.
    static std::vector<std::shared_ptr<void>> Listeners(const std::string& name,
                                                        const SignatureInfo& signature,
                                                        MessengerMode mode);
};

}  // namespace upshot
