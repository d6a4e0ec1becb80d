/*
 * Changes values over time and runs delayed calls, advanced once per LateTick. Each tween is an
 * entry found by id; Add stamps its start on both clocks and appends the id to the order list.
 * LateTick turns elapsed time into progress, Apply eases it and writes the value, and a finished
 * entry is freed before its completion callback runs. Callbacks may add or kill tweens, so entry
 * pointers are looked up again after user code has run. A process-wide map without locking leads
 * from an engine to its system.
 */
#include "platform/Tween.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/Ui.h"

namespace upshot {

namespace {

// The map does not own the systems: the constructor enters one and the destructor takes it out.
std::unordered_map<const Engine*, Tweens*>& Registry() {
    static std::unordered_map<const Engine*, Tweens*> registry;
    return registry;
}

/// Owns the engine's tween system from a persistent object, so the system is freed when the
/// engine destroys its objects at shutdown.
class TweenSystemHolder final : public Component {
public:
    // Filled by Tweens::Of just after the component is added. Destroying it runs ~Tweens, which
    // leaves the engine's system list and the registry.
    std::unique_ptr<Tweens> system;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<TweenSystemHolder>();  // a copy owns no system
    }
};

}  // namespace

// The input is clamped, so the curves start at 0 and end at 1 whatever comes in. The InOut forms
// mirror their first half: InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75.
float EaseValue(Ease ease, float t) {
    t = Clamp01(t);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 1 - t;
            return 1 - 4 * u * u * u;
        }
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return 0.5f * (1 - std::cos(t * pi));
    }
    // Reached only by a value that matches no case, which is then treated as linear.
    return t;
}

// --- TweenRef -------------------------------------------------------------------------------

TweenRef& TweenRef::SetEase(Ease ease) {
    // A reference may outlive its tween; the id then resolves to nothing and the call has no
    // effect, while chaining goes on.
    if (auto* e = _tweens->Resolve(_id)) e->ease = ease;
    return *this;
}

TweenRef& TweenRef::SetUnscaledTime(bool unscaled) {
    // Safe to switch while running, because Add recorded the start on both clocks.
    if (auto* e = _tweens->Resolve(_id)) e->unscaled = unscaled;
    return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    // Replaces the earlier callback. For a DelayedCall that callback is the delayed function
    // itself.
    if (auto* e = _tweens->Resolve(_id)) e->onComplete = std::move(fn);
    return *this;
}

// --- Tweens ---------------------------------------------------------------------------------

Tweens& Tweens::Of(Engine& engine) {
    // The constructor registers the new system, so the next call finds it here and creates no
    // second object.
    if (Tweens* existing = Find(engine)) return *existing;
    GameObject& go = engine.CreatePersistentObject("[Tweens]");
    auto& holder = go.AddComponent<TweenSystemHolder>();
    holder.system = std::make_unique<Tweens>(engine);
    holder.system->_holder = go.Id();
    return *holder.system;
}

Tweens* Tweens::Find(const Engine& engine) {
    auto& registry = Registry();
    auto it = registry.find(&engine);
    return it == registry.end() ? nullptr : it->second;
}

Tweens::Tweens(Engine& engine) : _engine(engine) {
    Registry()[&engine] = this;
    engine.AddSystem(this);
}

Tweens::~Tweens() {
    _engine.RemoveSystem(this);
    auto& registry = Registry();
    // Erases the registration only if it is still this system's, since a later system for the same
    // engine would have overwritten it.
    if (auto it = registry.find(&_engine); it != registry.end() && it->second == this)
        registry.erase(it);
}

// Ids are appended in creation order, which is the order LateTick runs them in.
TweenId Tweens::Add(Entry entry) {
    entry.startGame = _engine.Time().GameTime;
    entry.startReal = _engine.Time().RealTime;
    TweenId id = _entries.Add(std::move(entry));
    _order.push_back(id);
    return id;
}

TweenRef Tweens::Fade(CanvasGroup& group, float to, float duration) {
    CanvasGroup* target = &group;
    Entry e;
    e.kind = Kind::Float;
    e.owner = group.GetGameObject().Id();
    e.component = &group;
    e.from = group.Alpha();
    e.to = to;
    e.duration = duration;
    // The raw pointer is usable because TargetLost checks that the component is still on its
    // object before Apply runs the setter.
    e.set = [target](float v) { target->SetAlpha(v); };
    return TweenRef(*this, Add(std::move(e)));
}

TweenRef Tweens::LocalRotate(Transform& transform, Quat to, float duration) {
    Entry e;
    e.kind = Kind::Rotation;
    e.owner = transform.GetGameObject().Id();
    e.fromRotation = transform.LocalRotation();
    // The shorter way round: q and -q are the same rotation.
    e.toRotation = glm::dot(e.fromRotation, to) < 0 ? -to : to;
    e.duration = duration;
    return TweenRef(*this, Add(std::move(e)));
}

TweenRef Tweens::Float(ObjectId owner, std::function<float()> get, std::function<void(float)> set,
                       float to, float duration) {
    Entry e;
    e.kind = Kind::Float;
    e.owner = owner;
    // The getter is read once, here; later changes to the value by others do not move the starting
    // point.
    e.from = get ? get() : 0.0f;
    e.to = to;
    e.duration = duration;
    e.set = std::move(set);
    return TweenRef(*this, Add(std::move(e)));
}

// The work sits in the completion callback, and Apply does nothing for this kind. If the owner is
// destroyed first, the call is dropped. A delay of 0 runs at the next LateTick that picks the
// entry up, not at once.
TweenRef Tweens::DelayedCall(float delay, std::function<void()> fn, ObjectId owner) {
    Entry e;
    e.kind = Kind::Call;
    e.owner = owner;
    e.duration = delay;
    e.onComplete = std::move(fn);
    return TweenRef(*this, Add(std::move(e)));
}

// A tween without an owner is never lost, so whatever its callbacks capture must outlive it. The
// component is compared by address and not dereferenced, as it may already be gone.
bool Tweens::TargetLost(const Entry& e) const {
    if (!e.owner) return false;
    GameObject* go = _engine.Resolve(e.owner);
    if (!go) return true;
    if (!e.component) return false;
    for (auto& c : go->Components())
        if (c.get() == e.component) return false;
    return true;
}

void Tweens::Apply(Entry& e, float progress) {
    // With InQuad, a progress of 0.5 gives k = 0.25, so a tween from 2 to 6 sets 3. At the end the
    // exact target is used, free of rounding.
    float k = EaseValue(e.ease, progress);
    switch (e.kind) {
        case Kind::Float:
            if (e.set) {
                // A copy: the setter may make tweens, which may move the entries.
                auto set = e.set;
                set(progress >= 1 ? e.to : e.from + (e.to - e.from) * k);
            }
            break;
        case Kind::Rotation:
            if (GameObject* go = _engine.Resolve(e.owner))
                go->GetTransform().SetLocalRotation(
                    progress >= 1 ? e.toRotation : glm::slerp(e.fromRotation, e.toRotation, k));
            break;
        case Kind::Call:
            break;
    }
}

void Tweens::Free(TweenId id) {
    // The id stays in the order list until LateTick sweeps it out.
    _entries.Remove(id);  // its callbacks go with it
}

void Tweens::Kill(TweenId id, bool complete) {
    Entry* e = Resolve(id);
    if (!e) return;
    if (!complete || TargetLost(*e)) {
        Free(id);
        return;
    }
    // Completing jumps to the final value first. The setter may kill this tween or move the
    // entries, hence the second lookup.
    Apply(*e, 1);
    e = Resolve(id);
    if (!e) return;
    // The callback is moved out and the entry freed before it runs, so the callback sees this
    // tween as inactive and can start others.
    auto done = std::move(e->onComplete);
    Free(id);
    if (done) Engine::Guard("tween completion", done);
}

// Values stay where they are and completion callbacks are dropped, unlike Kill with complete set.
int Tweens::KillTweensOf(ObjectId target) {
    int killed = 0;
    for (uint32_t i = 1; i < _entries.End(); ++i)
        if (const Entry* e = _entries.At(i); e && e->owner == target) {
            Free(_entries.IdAt(i));
            killed++;
        }
    return killed;
}

bool Tweens::IsActive(TweenId id) const {
    return Resolve(id) != nullptr;
}

void Tweens::LateTick(const TimeState& time) {
    // Tweens made by callbacks of this tick wait for the next frame.
    std::vector<TweenId> running;
    running.reserve(_order.size());
    for (TweenId id : _order)
        if (Resolve(id)) running.push_back(id);

    for (TweenId id : running) {
        // Looked up again because a callback earlier in this tick may have killed it.
        Entry* e = Resolve(id);
        if (!e) continue;
        if (TargetLost(*e)) {
            Free(id);
            continue;
        }
        double elapsed = e->unscaled ? time.RealTime - e->startReal : time.GameTime - e->startGame;
        // A duration of 0 is done on its first tick and so never reaches the division. With a
        // duration of 2, an elapsed time of 0.5 gives progress 0.25.
        bool done = elapsed >= double(e->duration);
        float progress = done ? 1.0f : float(elapsed / double(e->duration));
        Engine::Guard("tween", [&] { Apply(*e, progress); });
        e = Resolve(id);  // the setter may have killed it
        if (!e || !done) continue;
        auto callback = std::move(e->onComplete);
        Free(id);
        if (callback) Engine::Guard("tween completion", callback);
    }

    // Sweeps out ids freed by any route since the last tick, keeping the order of the rest,
    // including tweens added during this one.
    std::erase_if(_order, [&](TweenId id) { return !Resolve(id); });
}

void Tweens::OnObjectDestroyed(GameObject& object) {
    KillTweensOf(object.Id());
}

}  // namespace upshot
