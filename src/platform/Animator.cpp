/*
 * Plays clips on numbered layers and writes their curve values onto the animator's object and its
 * descendants. Play picks a state's clip and start time for a layer, Update advances the time of
 * each layer that has a clip, and both end in Evaluate, which applies the pose. Layers hold raw
 * pointers into the controller's Clips, so that list must stay in place and unchanged while they
 * play. A process-wide list, joined in the constructors and left in the destructor, lets
 * AnyAnimating skip the scene walk.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Rendering.h"

namespace upshot {

// The first match wins when names repeat. The pointer refers to an element of Clips and dies with
// it.
const AnimationClip* AnimatorController::FindClip(const std::string& n) const {
    for (auto& c : Clips)
        if (c.Name == n) return &c;
    return nullptr;
}

const AnimatorState* AnimatorController::FindState(const std::string& n) const {
    for (auto& s : States)
        if (s.Name == n) return &s;
    return nullptr;
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    const AnimatorState* s = Controller ? Controller->FindState(state) : nullptr;
    if (!s) {
        Log::Warning("Animator on '" + GetGameObject().Name() + "': no state named '" + state +
                     "'");
        return;
    }
    // Creates the layer on first use; otherwise its old state is overwritten, which is how a
    // playing state restarts.
    LayerState& l = _layers[layer];
    l.state = state;
    // A state naming an unknown clip still becomes current, but with a null clip the layer drives
    // nothing.
    l.clip = Controller->FindClip(s->Clip);
    l.time = l.clip ? normalizedTime * l.clip->Length : 0.0f;
    _playCount++;
    // Poses the targets now instead of leaving the old pose until the next Update.
    Evaluate();
}

int Animator::GetInteger(const std::string& name) const {
    auto it = _ints.find(name);
    return it == _ints.end() ? 0 : it->second;
}

const std::string& Animator::CurrentState(int layer) const {
    static const std::string kNone;
    auto it = _layers.find(layer);
    return it == _layers.end() ? kNone : it->second.state;
}

float Animator::NormalizedTime(int layer) const {
    auto it = _layers.find(layer);
    // Guards the division. A clip that does not loop keeps counting past its end: 3 s into a 2 s
    // clip gives 1.5.
    if (it == _layers.end() || !it->second.clip || it->second.clip->Length <= 0) return 0;
    return it->second.time / it->second.clip->Length;
}

const std::vector<AnimationClip>& Animator::Clips() const {
    static const std::vector<AnimationClip> kNone;
    return Controller ? Controller->Clips : kNone;
}

namespace {
/// Every animator that exists, of every engine. Never freed: an engine kept in a static may
/// outlive any other static.
std::vector<Animator*>& AllAnimators() {
    static auto* animators = new std::vector<Animator*>;
    return *animators;
}
}  // namespace

Animator::Animator() {
    AllAnimators().push_back(this);
}

// Every field is copied as the implicit copy would (a new field goes here too).
Animator::Animator(const Animator& other)
    : Cloneable(other),
      Controller(other.Controller),
      Speed(other.Speed),
      _layers(other._layers),
      _ints(other._ints),
      _playCount(other._playCount) {
    // A copy must register too, because the destructor erases its entry without checking that one
    // was found.
    AllAnimators().push_back(this);
}

Animator::~Animator() {
    auto& animators = AllAnimators();
    animators.erase(std::find(animators.begin(), animators.end(), this));
}

bool Animator::AnyAnimating(const Engine& engine) {
    for (const Animator* a : AllAnimators()) {
        // GetGameObject dereferences the owner, so an unattached copy has to be skipped first.
        if (!a->HasOwner()) continue;
        const GameObject& go = a->GetGameObject();
        if (&go.GetEngine() != &engine || go.IsTemplate() || engine.Resolve(go.Id()) != &go)
            continue;
        if (a->IsActiveAndEnabled() && a->Animating()) return true;
    }
    return false;
}

bool Animator::Animating() const {
    // The comparison is strict: a clip whose time equals its length has ended.
    for (const auto& [layer, l] : _layers)
        if (l.clip && !l.clip->Loop && l.time < l.clip->Length) return true;
    return false;
}

void Animator::Update() {
    const float dt = Engine::Current().Time().DeltaTime * Speed;
    for (auto& [layer, l] : _layers) {
        if (!l.clip) continue;
        // Time is not clamped here for clips that do not loop; Evaluate holds their last pose.
        l.time += dt;
        // With length 2, a time of 4.5 becomes 2.5, then 0.5. A length of zero would make the loop
        // endless, hence the check.
        if (l.clip->Loop && l.clip->Length > 0) {
            while (l.time > l.clip->Length) l.time -= l.clip->Length;
        }
    }
    Evaluate();
}

namespace {
// Walks one name per pass: "Panel/Label" finds "Panel", then "Label" below it. A missing step
// gives nullptr, and an empty path gives the root.
Transform* FindPath(Transform& root, const std::string& path) {
    Transform* t = &root;
    size_t start = 0;
    while (t && start < path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        t = t->Find(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return t;
}
}  // namespace

void Animator::Evaluate() {
    // Layers run in ascending number, so where two drive the same property the higher one wins.
    for (auto& [layer, l] : _layers) {
        if (!l.clip) continue;
        const float t = l.clip->Loop ? l.time : std::min(l.time, l.clip->Length);
        for (const AnimationTrack& track : l.clip->Tracks) {
            Transform* target =
                track.Path.empty() ? &GetTransform() : FindPath(GetTransform(), track.Path);
            if (!target) continue;
            const float v = track.Curve.Evaluate(t);
            // Read afresh for each track, so an X track followed by a Y track keeps both results.
            Vec3 p = target->LocalPosition();
            Vec3 s = target->LocalScale();
            switch (track.Property) {
                case TrackProperty::LocalPositionX:
                    p.x = v;
                    target->SetLocalPosition(p);
                    break;
                case TrackProperty::LocalPositionY:
                    p.y = v;
                    target->SetLocalPosition(p);
                    break;
                case TrackProperty::LocalPositionZ:
                    p.z = v;
                    target->SetLocalPosition(p);
                    break;
                case TrackProperty::LocalScaleX:
                    s.x = v;
                    target->SetLocalScale(s);
                    break;
                case TrackProperty::LocalScaleY:
                    s.y = v;
                    target->SetLocalScale(s);
                    break;
                case TrackProperty::LocalScaleZ:
                    s.z = v;
                    target->SetLocalScale(s);
                    break;
                case TrackProperty::LocalScale:
                    target->SetLocalScale(Vec3(v));
                    break;
                case TrackProperty::Alpha:
                    for (auto& c : target->GetGameObject().Components())
                        if (auto* a = dynamic_cast<AlphaTarget*>(c.get())) a->SetAlpha(v);
                    break;
                case TrackProperty::Active:
                    // An Active track aimed at the animator's own object is ignored, so a clip
                    // cannot switch off its own player.
                    if (&target->GetGameObject() != &GetGameObject())
                        target->GetGameObject().SetActive(v > 0.5f);
                    break;
            }
        }
    }
}

}  // namespace upshot
