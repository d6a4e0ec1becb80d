#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace upshot {

namespace {

/// Voices that may still be fading out after giving way, beyond MaxVoices.
constexpr int kFadingVoices = 8;
/// The fade of a voice ended early, in seconds: short, but long enough not to click.
constexpr float kStealFadeSeconds = 0.006f;

SoundBuffer Resampled(SoundBuffer in, int rate) {
    if (in.SampleRate == rate || in.SampleRate <= 0 || in.Samples.empty()) {
        in.SampleRate = rate;
        return in;
    }
    SoundBuffer out;
    out.SampleRate = rate;
    const double ratio = double(in.SampleRate) / rate;
    const size_t n = size_t(double(in.Samples.size()) / ratio);
    out.Samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = double(i) * ratio;
        const size_t k = size_t(p);
        const float f = float(p - double(k));
        const float a = in.Samples[std::min(k, in.Samples.size() - 1)];
        const float b = in.Samples[std::min(k + 1, in.Samples.size() - 1)];
        out.Samples[i] = a + (b - a) * f;
    }
    return out;
}

void RaiseMax(std::atomic<int>& value, int candidate) {
    int seen = value.load(std::memory_order_relaxed);
    while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

}  // namespace

Mixer::Mixer(const MixerDef& def) : _def(def) {
    _def.SampleRate = std::max(_def.SampleRate, 8000);
    _def.MaxVoices = std::clamp(_def.MaxVoices, 1, 64);
    _voices.resize(size_t(_def.MaxVoices + kFadingVoices));
}

Mixer::~Mixer() {
    _stopWorker = true;
    if (_worker.joinable()) _worker.join();
}

SoundId Mixer::AddSound(SoundBuffer sound, const SoundOptions& options) {
    const uint32_t count = _soundCount.load(std::memory_order_relaxed);
    if (count >= kMaxSounds) return 0;
    auto s = std::make_unique<Sound>();
    s->Buffer = Resampled(std::move(sound), _def.SampleRate);
    s->Options = options;
    s->Options.MaxInstances = std::max(1, s->Options.MaxInstances);
    s->Ready.store(true, std::memory_order_relaxed);
    _sounds[count] = std::move(s);
    // Published after it is complete: the audio thread reads only below the count it sees.
    _soundCount.store(count + 1, std::memory_order_release);
    return count + 1;
}

bool Mixer::SetMusic(SoundBuffer loop) {
    if (_musicSet) return false;
    _musicSet = true;
    _music = std::make_unique<SoundBuffer>(Resampled(std::move(loop), _def.SampleRate));
    _musicPublished.store(_music.get(), std::memory_order_release);
    return true;
}

namespace {
/// A recipe that renders a sound whole, as a sound rendered in one piece.
SoundPieces Whole(SoundRecipe recipe) {
    if (!recipe) return {};
    return [recipe = std::move(recipe)](long, SoundBuffer& out) {
        out = recipe();
        return true;
    };
}
}  // namespace

SoundId Mixer::AddSoundLater(SoundRecipe recipe, const SoundOptions& options) {
    return AddSoundInPieces(Whole(std::move(recipe)), options);
}

bool Mixer::SetMusicLater(SoundRecipe recipe) {
    return SetMusicInPieces(Whole(std::move(recipe)));
}

SoundId Mixer::AddSoundInPieces(SoundPieces pieces, const SoundOptions& options) {
    const uint32_t count = _soundCount.load(std::memory_order_relaxed);
    if (count >= kMaxSounds || !pieces) return 0;
    auto s = std::make_unique<Sound>();
    s->Options = options;
    s->Options.MaxInstances = std::max(1, s->Options.MaxInstances);
    {
        const std::lock_guard<std::mutex> lock(_pendingMutex);
        _pending.push_back({s.get(), std::move(pieces)});
    }
    _sounds[count] = std::move(s);
    // Published with Ready false: the audio thread drops its plays until the samples are set.
    _soundCount.store(count + 1, std::memory_order_release);
    return count + 1;
}

bool Mixer::SetMusicInPieces(SoundPieces pieces) {
    if (_musicSet || !pieces) return false;
    _musicSet = true;
    const std::lock_guard<std::mutex> lock(_pendingMutex);
    _pending.push_back({nullptr, std::move(pieces)});
    return true;
}

bool Mixer::RenderPending() {
    return RenderPendingWork(std::numeric_limits<long>::max());
}

bool Mixer::RenderPendingPiece(long work) {
    return RenderPendingWork(std::max(work, 1L));
}

bool Mixer::RenderPendingWork(long work) {
    PendingSound next;
    {
        const std::lock_guard<std::mutex> lock(_pendingMutex);
        if (_pending.empty()) return false;
        next = std::move(_pending.front());
        _pending.pop_front();
        ++_rendering;
    }
    SoundBuffer samples;
    // A piece of the whole when `work` is short of it; the whole at once otherwise.
    bool finished = next.Pieces(work, samples);
    while (!finished && work == std::numeric_limits<long>::max())
        finished = next.Pieces(work, samples);
    if (finished) samples = Resampled(std::move(samples), _def.SampleRate);
    const std::lock_guard<std::mutex> lock(_pendingMutex);
    if (!finished) {
        // Back at the front, so the sounds still come in the order they were registered.
        _pending.push_front(std::move(next));
    } else {
        Publish(next, std::move(samples));
    }
    --_rendering;
    return true;
}

void Mixer::Publish(PendingSound& done, SoundBuffer samples) {
    // Called under the lock, so SoundsPending never sees a sound neither waiting nor ready.
    if (done.Target) {
        done.Target->Buffer = std::move(samples);
        done.Target->Ready.store(true, std::memory_order_release);
    } else {
        _music = std::make_unique<SoundBuffer>(std::move(samples));
        _musicPublished.store(_music.get(), std::memory_order_release);
    }
}

void Mixer::RenderPendingInBackground() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    if (_worker.joinable()) return;
    _worker = std::thread([this] {
        while (!_stopWorker.load() && RenderPending()) {
        }
    });
#endif
}

bool Mixer::SoundsPending() const {
    const std::lock_guard<std::mutex> lock(_pendingMutex);
    return !_pending.empty() || _rendering > 0;
}

void Mixer::Push(const Command& c) {
    const uint32_t head = _head.load(std::memory_order_relaxed);
    const uint32_t tail = _tail.load(std::memory_order_acquire);
    if (head - tail >= kQueueSize) {
        // No device is pulling (or it stalls): the game never waits for it.
        _droppedOnGameThread.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    _queue[head % kQueueSize] = c;
    _head.store(head + 1, std::memory_order_release);
}

void Mixer::Play(SoundId sound, float gain, float pitch, float pan, float delay) {
    if (gain <= 0) return;  // nothing to hear
    if (sound == 0 || !_effectsOn) {
        _droppedOnGameThread.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Command c;
    c.Type = CommandType::Play;
    c.Sound = sound;
    c.Gain = std::clamp(gain, 0.0f, 1.0f);
    c.Pitch = std::clamp(pitch, 0.125f, 8.0f);
    c.Pan = std::clamp(pan, -1.0f, 1.0f);
    c.Delay = std::clamp(delay, 0.0f, 1.0f);
    Push(c);
}

void Mixer::SetEffectsOn(bool on) {
    if (on == _effectsOn) return;
    _effectsOn = on;
    Push({CommandType::Effects, on});
}

void Mixer::SetMusicOn(bool on) {
    if (on == _musicOn) return;
    _musicOn = on;
    Push({CommandType::Music, on});
}

void Mixer::SetDucked(bool ducked) {
    if (ducked == _ducked) return;
    _ducked = ducked;
    Push({CommandType::Duck, ducked});
}

void Mixer::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    Push({CommandType::Pause, paused});
}

MixerStats Mixer::Stats() const {
    MixerStats s;
    s.FramesRendered = _framesRendered.load(std::memory_order_relaxed);
    s.VoicesStarted = _voicesStarted.load(std::memory_order_relaxed);
    s.PlaysDropped = _dropped.load(std::memory_order_relaxed) +
                     _droppedOnGameThread.load(std::memory_order_relaxed);
    s.VoicesStolen = _stolen.load(std::memory_order_relaxed);
    s.MostVoices = _mostVoices.load(std::memory_order_relaxed);
    s.PeakOut = _peakOut.load(std::memory_order_relaxed);
    return s;
}

// --- audio thread ------------------------------------------------------------------------

void Mixer::DrainCommands() {
    const uint32_t head = _head.load(std::memory_order_acquire);
    uint32_t tail = _tail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) {
        const Command& c = _queue[tail % kQueueSize];
        switch (c.Type) {
            case CommandType::Play:
                StartVoice(c);
                break;
            case CommandType::Effects:
                _effectsWanted = c.Flag;
                break;
            case CommandType::Music:
                _musicWanted = c.Flag;
                break;
            case CommandType::Duck:
                _duckWanted = c.Flag;
                break;
            case CommandType::Pause:
                _pauseWanted = c.Flag;
                break;
        }
    }
    _tail.store(tail, std::memory_order_release);
}

void Mixer::EndVoice(Voice& v) {
    if (v.Ending) return;
    v.Ending = true;
    _stolen.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::StartVoice(const Command& c) {
    const uint32_t count = _soundCount.load(std::memory_order_acquire);
    if (c.Sound == 0 || c.Sound > count || !_effectsWanted) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const size_t index = c.Sound - 1;
    const Sound* sound = _sounds[index].get();
    if (!sound->Ready.load(std::memory_order_acquire)) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const double cooldown = double(sound->Options.Cooldown) * _def.SampleRate;
    if (_everStarted[index] && double(_frame - _lastStart[index]) < cooldown) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    // Make room: first within the sound's own instances, then within the voice cap.
    auto makeRoom = [this](SoundId only, int limit) {
        int playing = 0;
        Voice* oldest = nullptr;
        for (Voice& v : _voices) {
            if (!v.Source || v.Ending || (only && v.Id != only)) continue;
            ++playing;
            if (!oldest || v.Started < oldest->Started) oldest = &v;
        }
        if (playing >= limit && oldest) EndVoice(*oldest);
    };
    makeRoom(c.Sound, sound->Options.MaxInstances);
    makeRoom(0, _def.MaxVoices);

    Voice* slot = nullptr;
    for (Voice& v : _voices)
        if (!v.Source) {
            slot = &v;
            break;
        }
    if (!slot) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Constant-power panning.
    const float angle = (c.Pan + 1.0f) * 0.25f * 3.14159265f;
    *slot = Voice{};
    slot->Source = sound;
    slot->Id = c.Sound;
    slot->Step = c.Pitch;
    slot->Left = c.Gain * std::cos(angle);
    slot->Right = c.Gain * std::sin(angle);
    slot->Wait = int(c.Delay * float(_def.SampleRate));
    slot->Started = ++_serial;
    _lastStart[index] = _frame;
    _everStarted[index] = true;
    _voicesStarted.fetch_add(1, std::memory_order_relaxed);
}

float Mixer::Approach(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

void Mixer::Render(float* out, int frames) {
    DrainCommands();
    // Voices only start here, so the most that play during this block play now.
    int playing = 0;
    for (const Voice& v : _voices)
        if (v.Source && !v.Ending) ++playing;
    RaiseMax(_mostVoices, playing);
    float peak = _peakOut.load(std::memory_order_relaxed);
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kChunkFrames);
        RenderChunk(out + size_t(done) * kChannels, n, peak);
        done += n;
    }
    int active = 0;
    for (const Voice& v : _voices)
        if (v.Source) ++active;
    _activeVoices.store(active, std::memory_order_relaxed);
    _peakOut.store(peak, std::memory_order_relaxed);
    _framesRendered.fetch_add(uint64_t(std::max(frames, 0)), std::memory_order_relaxed);
}

void Mixer::RenderChunk(float* out, int frames, float& peak) {
    const float rate = float(_def.SampleRate);
    auto stepOf = [rate](float seconds) { return seconds > 0 ? 1.0f / (seconds * rate) : 1.0f; };
    const float switchStep = stepOf(_def.SwitchFadeSeconds);
    const float duckStep = stepOf(_def.DuckSeconds);
    const float pauseStep = stepOf(_def.PauseFadeSeconds);
    const float stealStep = stepOf(kStealFadeSeconds);
    const float releaseCoef =
        1.0f - std::exp(-1.0f / (std::max(0.001f, _def.LimiterReleaseSeconds) * rate));
    const float threshold = std::clamp(_def.LimiterThreshold, 0.05f, 1.0f);
    const SoundBuffer* music = _musicPublished.load(std::memory_order_acquire);
    const float musicSize = music ? float(music->Samples.size()) : 0.0f;

    // The effects switch's level for each frame, and the frame at which it reaches silence
    // (then what was playing is gone, not resumed later). It moves toward one target in a
    // block, so once silent it stays silent to the block's end. A settled level (the usual
    // case) is one number for the whole chunk.
    float* effectsGain = _effectsGain.data();
    float* left = _left.data();
    float* right = _right.data();
    const float effectsTarget = _effectsWanted ? 1.0f : 0.0f;
    const bool effectsSettled = _effectsLevel == effectsTarget;
    const float settledEffectsGain = _def.EffectsGain * _effectsLevel;
    int silentFrom = frames;
    if (effectsSettled) {
        if (_effectsLevel <= 0) silentFrom = 0;
    } else {
        for (int i = 0; i < frames; ++i) {
            _effectsLevel = Approach(_effectsLevel, effectsTarget, switchStep);
            if (_effectsLevel <= 0 && silentFrom == frames) silentFrom = i;
            effectsGain[i] = _def.EffectsGain * _effectsLevel;
        }
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    // Each voice in turn over the frames it sounds in: the same sums, in the same order, as
    // adding every voice into each frame, without visiting the idle voices at every frame.
    for (Voice& v : _voices)
        if (v.Source) MixVoice(v, left, right, silentFrom, stealStep);
    if (silentFrom < frames)
        for (Voice& v : _voices) v.Source = nullptr;

    const float musicTarget = _musicWanted ? 1.0f : 0.0f;
    const float duckTarget = _duckWanted ? _def.DuckedMusic : 1.0f;
    const float pauseTarget = _pauseWanted ? 0.0f : 1.0f;
    const bool musicSettled =
        _musicSwitch == musicTarget && _duckLevel == duckTarget && _pauseLevel == pauseTarget;
    const float* loop = music ? music->Samples.data() : nullptr;
    // The levels, the music's place and the limiter are kept in locals over the loop and
    // stored once at its end: as members (and `peak`, a reference) each frame's two stores to
    // `out` might change them, so each frame would load and store every one of them again.
    // The same operations in the same order: the same samples.
    const float musicGain = _def.MusicGain;
    float musicSwitch = _musicSwitch, duckLevel = _duckLevel, pauseLevel = _pauseLevel;
    float limiterGain = _limiterGain, loudest = peak;
    double musicPosition = _musicPosition;
    for (int i = 0; i < frames; ++i) {
        float l = left[i], r = right[i];
        if (i < silentFrom) {
            const float g = effectsSettled ? settledEffectsGain : effectsGain[i];
            l *= g;
            r *= g;
        }
        if (!musicSettled) {
            musicSwitch = Approach(musicSwitch, musicTarget, switchStep * 0.25f);
            duckLevel = Approach(duckLevel, duckTarget, duckStep);
            pauseLevel = Approach(pauseLevel, pauseTarget, pauseStep);
        }
        const float musicLevel = musicSwitch * duckLevel * pauseLevel;
        if (loop && musicSize > 1 && musicLevel > 0) {
            // A silent music holds its place, so a resume carries on where the pause began.
            const float m = loop[size_t(int64_t(musicPosition))] * musicGain * musicLevel;
            l += m;
            r += m;
            musicPosition += 1.0;
            if (musicPosition >= musicSize) musicPosition -= musicSize;
        }

        // The limiter: instant attack, smooth release, so the sum never exceeds the threshold.
        const float level = std::max(std::fabs(l), std::fabs(r));
        const float wanted = level > threshold ? threshold / level : 1.0f;
        if (wanted < limiterGain)
            limiterGain = wanted;
        else
            limiterGain += (wanted - limiterGain) * releaseCoef;
        l *= limiterGain;
        r *= limiterGain;
        out[2 * i] = l;
        out[2 * i + 1] = r;
        loudest = std::max(loudest, std::max(std::fabs(l), std::fabs(r)));
    }
    _musicSwitch = musicSwitch;
    _duckLevel = duckLevel;
    _pauseLevel = pauseLevel;
    _limiterGain = limiterGain;
    _musicPosition = musicPosition;
    peak = loudest;
    _frame += uint64_t(std::max(frames, 0));
}

void Mixer::MixVoice(Voice& v, float* left, float* right, int frames, float stealStep) {
    int i = 0;
    if (v.Wait > 0) {
        i = std::min(v.Wait, frames);
        v.Wait -= i;
    }
    const std::vector<float>& s = v.Source->Buffer.Samples;
    const size_t size = s.size();
    const float* samples = s.data();
    // The voice's place, step, gains and fade in locals, stored back once: as members each
    // store to `left` and `right` (floats too) might change them, so each sample would load
    // them again. A position is never negative: its whole part as a signed number is the same
    // index.
    double position = v.Position;
    const double step = v.Step;
    const float gainLeft = v.Left, gainRight = v.Right;
    if (!v.Ending) {
        for (; i < frames; ++i) {
            const size_t k = size_t(int64_t(position));
            if (k + 1 >= size) {
                v.Source = nullptr;
                return;
            }
            const float f = float(position - double(k));
            const float sample = samples[k] + (samples[k + 1] - samples[k]) * f;
            left[i] += sample * gainLeft;
            right[i] += sample * gainRight;
            position += step;
        }
        v.Position = position;
        return;
    }
    float fade = v.Fade;
    for (; i < frames; ++i) {
        const size_t k = size_t(int64_t(position));
        if (k + 1 >= size) {
            v.Source = nullptr;
            return;
        }
        const float f = float(position - double(k));
        float sample = samples[k] + (samples[k + 1] - samples[k]) * f;
        fade -= stealStep;
        if (fade <= 0) {
            v.Source = nullptr;
            return;
        }
        sample *= fade;
        left[i] += sample * gainLeft;
        right[i] += sample * gainRight;
        position += step;
    }
    v.Position = position;
    v.Fade = fade;
}

bool Mixer::SteadyMusic(float& gain, double& position) const {
    if (CommandsWaiting()) return false;
    for (const Voice& v : _voices)
        if (v.Source) return false;
    const float musicTarget = _musicWanted ? 1.0f : 0.0f;
    const float duckTarget = _duckWanted ? _def.DuckedMusic : 1.0f;
    const float pauseTarget = _pauseWanted ? 0.0f : 1.0f;
    if (_musicSwitch != musicTarget || _duckLevel != duckTarget || _pauseLevel != pauseTarget)
        return false;
    const SoundBuffer* music = MusicLoop();
    const float level = _musicSwitch * _duckLevel * _pauseLevel;
    position = _musicPosition;
    if (!music || music->Samples.size() <= 1 || level <= 0) {
        gain = 0;
        return true;
    }
    if (_musicMeasured != music) {
        _musicMeasured = music;
        _musicPeak = 0;
        for (float sample : music->Samples) _musicPeak = std::max(_musicPeak, std::fabs(sample));
    }
    gain = _def.MusicGain * level;
    // The limiter leaves the music alone only when it has released (to within a thousandth,
    // which nobody hears) and the music never reaches its threshold.
    const float threshold = std::clamp(_def.LimiterThreshold, 0.05f, 1.0f);
    return _limiterGain >= 0.999f && _musicPeak * gain <= threshold;
}

void Mixer::SkipMusic(uint64_t frames) {
    // The levels are those of the last Render (commands that came since wait for the next):
    // a silent music holds its place, as in Render.
    const SoundBuffer* music = MusicLoop();
    if (music && music->Samples.size() > 1 && _musicSwitch * _duckLevel * _pauseLevel > 0) {
        const double size = double(music->Samples.size());
        _musicPosition = std::fmod(_musicPosition + double(frames), size);
    }
    _frame += frames;
    _framesRendered.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace upshot
