#pragma once
/// The sequencer: plays authored sequences made of tracks. Each track is bound to one object (a
/// component or a material) and holds clips laid out in time. When a sequence is built, every
/// clip makes its runtime behaviour and every track makes a mixer with one input per clip; on
/// every evaluated frame each mixer gets the per-clip weights (0 outside a clip, 1 inside, a
/// linear ramp where two clips overlap, so a cross-fade sums to 1) and writes the bound object.
///
///     auto seq = std::make_shared<Sequence>();
///     seq->tracks.push_back(track);  // a TrackAsset subclass with its clips
///     Sequencer& player = go.AddComponent<Sequencer>();
///     player.sequence = seq;
///     player.bindings = {TrackBinding::ToMaterial(material)};

#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

/// What a track writes to: a component of a scene object (held by handle, so a destroyed
/// object reads as unbound) or a shared material.
class TrackBinding {
public:
    TrackBinding() = default;
    /// Binds the first component of type T on `component`'s object.
    template <class T>
    static TrackBinding ToComponent(const T& component) {
        TrackBinding b;
        b._object = ObjectHandle(&component.GetGameObject());
        b._resolve = [](const GameObject& go) -> Component* { return go.GetComponent<T>(); };
        return b;
    }
    static TrackBinding ToMaterial(MaterialRef material) {
        TrackBinding b;
        b._material = std::move(material);
        return b;
    }
    /// The bound component; nullptr when unbound, bound to a material or the object is gone.
    Component* GetComponent() const {
        GameObject* go = _object.Get();
        return go && _resolve ? _resolve(*go) : nullptr;
    }
    /// The bound material, or nullptr.
    Material* GetMaterial() const { return _material.get(); }

private:
    ObjectHandle _object;
    Component* (*_resolve)(const GameObject&) = nullptr;
    MaterialRef _material;
};

/// The runtime behaviour of one clip, made from the clip asset when the sequence is built.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
};

/// The runtime mixer of one track: its inputs are the behaviours of the track's clips in clip
/// order, with the weights of the frame being evaluated.
class TrackMixer : public PlayableBehaviour {
public:
    /// Called once per evaluated frame with the track's bound object.
    virtual void ProcessFrame(const TrackBinding& binding) = 0;

    void SetInputCount(int count);
    int InputCount() const { return int(_inputs.size()); }
    /// The sequencer's weight of input `i` in the frame being evaluated.
    float InputWeight(int i) const { return _weights.at(size_t(i)); }
    /// Input `i`'s behaviour (nullptr when nothing is connected).
    PlayableBehaviour* Input(int i) const { return _inputs.at(size_t(i)).get(); }
    template <class T>
    T* InputAs(int i) const {
        return dynamic_cast<T*>(Input(i));
    }
    void SetInput(int i, std::unique_ptr<PlayableBehaviour> behaviour);
    void SetInputWeight(int i, float weight) { _weights.at(size_t(i)) = weight; }

private:
    std::vector<std::unique_ptr<PlayableBehaviour>> _inputs;
    std::vector<float> _weights;
};

/// Designer data of one clip.
class ClipAsset {
public:
    virtual ~ClipAsset() = default;
    /// Makes the clip's runtime behaviour when the sequence is built.
    virtual std::unique_ptr<PlayableBehaviour> CreatePlayable() const = 0;
};

/// A clip placed on a track: seconds from the sequence start, active in [start, start +
/// duration).
struct SequenceClip {
    double Start = 0;
    double Duration = 1;
    std::shared_ptr<ClipAsset> Asset;
    double End() const { return Start + Duration; }
};

/// Designer data of one track: its clips and the mixer it makes.
class TrackAsset {
public:
    virtual ~TrackAsset() = default;
    std::string Name;
    std::vector<SequenceClip> Clips;

    /// Makes the track's mixer with `inputCount` inputs (one per clip).
    virtual std::unique_ptr<TrackMixer> CreateTrackMixer(int inputCount) const = 0;

    /// The weight of clip `index` at `time`: 0 outside the clip, 1 inside, ramping linearly
    /// from 0 to 1 over the overlap with an earlier clip and from 1 to 0 over the overlap with a
    /// later one.
    float ClipWeight(size_t index, double time) const;
};

/// An authored sequence: tracks of clips.
struct Sequence {
    std::vector<std::shared_ptr<TrackAsset>> Tracks;
    /// The end of the last clip, seconds.
    double Duration() const;
};

enum class SequenceWrap {
    None,  ///< stop at the end (after evaluating the end time)
    Loop,  ///< start over
};

/// Plays a sequence on the object it is attached to: builds the runtime graph, advances the
/// time by each frame's game time and evaluates every track's mixer.
class Sequencer final : public Cloneable<Sequencer, Behaviour> {
public:
    Sequencer() = default;
    /// Copies the settings and bindings; the runtime graph is rebuilt by the copy.
    Sequencer(const Sequencer& other);
    ~Sequencer() override;

    std::shared_ptr<const upshot::Sequence> Sequence;
    /// The object of each track, by track index; a missing entry is an unbound track.
    std::vector<TrackBinding> Bindings;
    bool PlayOnAwake = true;
    SequenceWrap WrapMode = SequenceWrap::None;

    /// Builds the graph if needed and plays from the current time (evaluated at once).
    void Play();
    /// Stops playing and rewinds to 0; nothing is evaluated.
    void Stop();
    void Pause() { _playing = false; }
    bool IsPlaying() const { return _playing; }
    double Time() const { return _time; }
    /// Moves to `time` seconds; evaluated with the next Evaluate or frame.
    void SetTime(double time) { _time = time; }
    /// Evaluates every track at the current time (building the graph if needed).
    void Evaluate();
    /// Makes the clips' behaviours and the tracks' mixers anew from the sequence.
    void RebuildGraph();
    /// The mixer of track `index` once built, or nullptr.
    TrackMixer* Mixer(size_t index) const;

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<std::unique_ptr<TrackMixer>> _mixers;
    bool _built = false;
    bool _playing = false;
    double _time = 0;
};

}  // namespace upshot
