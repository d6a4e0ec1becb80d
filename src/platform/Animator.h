#pragma once
/// The animation controller: named states, each playing one clip, on layers; integer
/// parameters; a playback speed. A clip has a length and keyframed tracks that drive the local
/// position, scale, opacity or active flag of objects below the animator, found by path.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Curve.h"
#include "platform/GameObject.h"

namespace upshot {

/// What a track drives.
enum class TrackProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    LocalScale,  ///< all three scale components
    Alpha,       ///< the opacity of an AlphaTarget component on the target
    Active,      ///< the target is active while the curve is above 0.5
};

struct AnimationTrack {
    std::string Path;  ///< child path below the animator's object ("Panel/Label"); "" = itself
    TrackProperty Property = TrackProperty::LocalScale;
    upshot::Curve Curve;  ///< over clip time in seconds
};

struct AnimationClip {
    std::string Name;
    float Length = 0;  ///< seconds
    bool Loop = false;
    std::vector<AnimationTrack> Tracks;
};

struct AnimatorState {
    std::string Name;
    std::string Clip;  ///< name of the clip it plays
};

/// Designer data shared by every animator that uses it.
struct AnimatorController {
    std::string Name;
    std::vector<AnimatorState> States;
    std::vector<AnimationClip> Clips;

    const AnimationClip* FindClip(const std::string& name) const;
    const AnimatorState* FindState(const std::string& name) const;
};

class Animator final : public Cloneable<Animator, Behaviour> {
public:
    Animator();
    Animator(const Animator& other);
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    /// Whether an active and enabled animator of a live object of `engine` is Animating(): asked
    /// every frame by a window to know whether its picture will change on its own, it looks
    /// through the animators alone, not through every object.
    static bool AnyAnimating(const Engine& engine);

    std::shared_ptr<const AnimatorController> Controller;
    float Speed = 1;

    /// Plays `state` on `layer` from `normalizedTime` (0..1 of its clip); a state already
    /// playing restarts. An unknown state is logged as a warning and ignored.
    void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    void SetInteger(const std::string& name, int value) { _ints[name] = value; }
    int GetInteger(const std::string& name) const;

    /// The state last played on `layer`, or "" when none.
    const std::string& CurrentState(int layer = 0) const;
    /// Time into the current state's clip, as a fraction of its length (unbounded for loops).
    float NormalizedTime(int layer = 0) const;
    /// Number of Play calls so far (tests and diagnostics).
    int PlayCount() const { return _playCount; }
    /// True while a clip that does not loop plays on some layer and has not reached its end:
    /// a still picture then is a hold inside an animation (a popup standing before it leaves),
    /// not the end of it.
    bool Animating() const;
    /// The clips of the controller, in its order.
    const std::vector<AnimationClip>& Clips() const;

    /// Applies the current clips at their times to the targets (called every frame).
    void Evaluate();

protected:
    void Update() override;

private:
    struct LayerState {
        std::string state;
        const AnimationClip* clip = nullptr;
        float time = 0;  // seconds into the clip
    };
    std::map<int, LayerState> _layers;
    std::map<std::string, int> _ints;
    int _playCount = 0;
};

}  // namespace upshot
