/*
 * Turns a sequence of tracks and clips into per-frame weights that drive one mixer per track.
 * RebuildGraph creates the mixers and their inputs, Update advances the time, and Evaluate
 * computes each clip's weight at that time before handing the mixer its binding. Mixers, tracks
 * and bindings are matched by index, so their order must agree.
 */
#include "platform/Sequencer.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

namespace upshot {

void TrackMixer::SetInputCount(int count) {
    _inputs.resize(size_t(std::max(0, count)));
    _weights.resize(size_t(std::max(0, count)), 0.0f);
}

void TrackMixer::SetInput(int i, std::unique_ptr<PlayableBehaviour> behaviour) {
    _inputs.at(size_t(i)) = std::move(behaviour);
}

float TrackAsset::ClipWeight(size_t index, double time) const {
    const SequenceClip& clip = Clips.at(index);
    const double start = clip.Start, end = clip.End();
    // The end is exclusive: where one clip stops exactly as the next starts, the next one alone
    // has weight.
    if (time < start || time >= end) return 0;
    // The ramps are the overlaps with the neighbours: an earlier clip still running at our
    // start fades out while we fade in, and the reverse at our end.
    double blendIn = 0, blendOut = 0;
    for (size_t j = 0; j < Clips.size(); ++j) {
        if (j == index) continue;
        const double otherStart = Clips[j].Start, otherEnd = Clips[j].End();
        if (otherStart < start && otherEnd > start)
            blendIn = std::max(blendIn, std::min(otherEnd, end) - start);
        if (otherStart > start && otherStart < end) blendOut = std::max(blendOut, end - otherStart);
    }
    // With clips over [0, 2) and [1.5, 3), the overlap is 0.5 s; at 1.75 the first gets (2 - 1.75)
    // / 0.5 = 0.5 and the second (1.75 - 1.5) / 0.5 = 0.5.
    double w = 1;
    if (blendIn > 0 && time < start + blendIn) w = std::min(w, (time - start) / blendIn);
    if (blendOut > 0 && time > end - blendOut) w = std::min(w, (end - time) / blendOut);
    return float(w);
}

double Sequence::Duration() const {
    double end = 0;
    for (const auto& track : Tracks)
        if (track)
            for (const SequenceClip& c : track->Clips) end = std::max(end, c.End());
    return end;
}

// The mixers are held by unique_ptr and are not copied, so the copy starts unbuilt, stopped and at
// time 0.
Sequencer::Sequencer(const Sequencer& other)
    : Cloneable(other),
      Sequence(other.Sequence),
      Bindings(other.Bindings),
      PlayOnAwake(other.PlayOnAwake),
      WrapMode(other.WrapMode) {}

Sequencer::~Sequencer() = default;

void Sequencer::RebuildGraph() {
    _mixers.clear();
    // Set even without a sequence, so after assigning another one RebuildGraph must be called
    // explicitly; Evaluate will not build again.
    _built = true;
    if (!Sequence) return;
    for (const auto& track : Sequence->Tracks) {
        if (!track) {
            // The empty entry keeps later mixers aligned with their tracks and bindings.
            _mixers.push_back(nullptr);
            continue;
        }
        const int count = int(track->Clips.size());
        std::unique_ptr<TrackMixer> mixer = track->CreateTrackMixer(count);
        if (mixer) {
            const int connected = std::min(count, mixer->InputCount());
            for (int i = 0; i < connected; ++i) {
                const auto& asset = track->Clips[size_t(i)].Asset;
                mixer->SetInput(i, asset ? asset->CreatePlayable() : nullptr);
            }
        }
        _mixers.push_back(std::move(mixer));
    }
}

TrackMixer* Sequencer::Mixer(size_t index) const {
    return index < _mixers.size() ? _mixers[index].get() : nullptr;
}

void Sequencer::Evaluate() {
    if (!_built) RebuildGraph();
    if (!Sequence) return;
    static const TrackBinding kUnbound;
    for (size_t t = 0; t < _mixers.size() && t < Sequence->Tracks.size(); ++t) {
        TrackMixer* mixer = _mixers[t].get();
        const TrackAsset* track = Sequence->Tracks[t].get();
        if (!mixer || !track) continue;
        for (int i = 0; i < mixer->InputCount() && size_t(i) < track->Clips.size(); ++i)
            mixer->SetInputWeight(i, track->ClipWeight(size_t(i), _time));
        mixer->ProcessFrame(t < Bindings.size() ? Bindings[t] : kUnbound);
    }
}

void Sequencer::Play() {
    _playing = true;
    Evaluate();
}

void Sequencer::Stop() {
    _playing = false;
    _time = 0;
}

void Sequencer::Start() {
    if (PlayOnAwake) Play();
}

void Sequencer::Update() {
    if (!_playing) return;
    _time += double(upshot::Time::DeltaTime());
    const double duration = Sequence ? Sequence->Duration() : 0;
    bool finished = false;
    if (_time >= duration) {
        // Looping carries the overshoot: at 2.25 s of a 2 s sequence the time becomes 0.25. A zero
        // duration finishes instead, as fmod by 0 gives NaN.
        if (WrapMode == SequenceWrap::Loop && duration > 0) {
            _time = std::fmod(_time, duration);
        } else {
            _time = duration;
            finished = true;
        }
    }
    // Evaluated before the flag is cleared, so the mixers also process the end time.
    Evaluate();
    if (finished) _playing = false;
}

}  // namespace upshot
