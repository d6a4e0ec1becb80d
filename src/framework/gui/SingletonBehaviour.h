#pragma once
/// Base of single-instance behaviours: `T::instance()` finds the one active T in the loaded
/// scenes or, as a last resort, makes one on a new object named T's type name followed by
/// "_EMERGENCY_SINGLETON". T names itself with `static constexpr const char* TypeName`.

#include <string>

#include "platform/Engine.h"

namespace upshot {

template <class T>
class SingletonBehaviour : public Behaviour {
public:
    SingletonBehaviour() = default;
    SingletonBehaviour(const SingletonBehaviour& o) : Behaviour(o) {}
    ~SingletonBehaviour() override {
        // Only the destruction of its object lets go of the instance.
        if (_instance == this) _instance = nullptr;
    }

    /// The held instance, else the first active T of the current engine's loaded scenes, else a
    /// new T on a new object.
    static T& instance() {
        if (!_instance) {
            Engine& engine = Engine::Current();
            _instance = engine.FindComponent<T>(
                [](const T& t) { return t.GetGameObject().ActiveInHierarchy(); });
            if (!_instance) {
                GameObject& go =
                    engine.CreateObject(std::string(T::TypeName) + "_EMERGENCY_SINGLETON");
                _instance = &go.template AddComponent<T>();
            }
        }
        return *_instance;
    }

private:
    static inline T* _instance = nullptr;
};

}  // namespace upshot
