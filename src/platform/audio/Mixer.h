#pragma once
/// The game's mixer: sound-effect voices and one music loop mixed into stereo float frames,
/// with switches for music and effects, ducking of the music (under popups), a pause that fades
/// the music out, and a soft limiter on the sum.
///
/// Two threads meet here. The game thread (the one that owns the engine) calls everything but
/// Render; the audio backend calls Render, on its own thread in a window. They share only a
/// lock-free single-producer/single-consumer queue of commands and a few atomics, so neither
/// ever waits for the other. Headless, both sides run on one thread.
///
/// A burst of plays is tamed rather than clipped: a sound played again within its cooldown is
/// dropped, a sound with MaxInstances voices playing drops its oldest one, at most MaxVoices
/// play at all (the oldest one gives way, with a fade of a few milliseconds), and the limiter
/// keeps the sum at or under LimiterThreshold.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/SoundBuffer.h"

namespace upshot {

/// A registered sound; 0 is no sound.
using SoundId = uint32_t;

/// Renders one sound's samples when called: how a sound is made, kept until it is needed.
using SoundRecipe = std::function<SoundBuffer()>;
/// Renders one sound's samples a piece at a time: each call does about `work` units of it (a
/// sample of a tone, say) and returns true once it has put the finished samples in `out`.
using SoundPieces = std::function<bool(long work, SoundBuffer& out)>;

struct MixerDef {
    int SampleRate = 44100;
    int MaxVoices = 12;               ///< sound-effect voices playing at once
    float EffectsGain = 0.8f;         ///< level of the sound effects
    float MusicGain = 0.3f;           ///< level of the music
    float DuckedMusic = 0.35f;        ///< music level while ducked, as a fraction of MusicGain
    float DuckSeconds = 0.3f;         ///< fade time of the duck, both ways
    float PauseFadeSeconds = 0.6f;    ///< fade time of the music on pause and resume
    float SwitchFadeSeconds = 0.05f;  ///< fade of a switch turned off or on
    float LimiterThreshold = 0.7f;    ///< level above which the limiter turns the sum down
    float LimiterReleaseSeconds = 0.15f;
};

/// How one sound behaves when it is played often.
struct SoundOptions {
    float Cooldown = 0.03f;  ///< seconds in which a second play of the sound is dropped
    int MaxInstances = 4;    ///< voices of this sound at once; the oldest gives way
};

/// Counters of the mix so far (read on the game thread, written by Render).
struct MixerStats {
    uint64_t FramesRendered = 0;
    uint64_t VoicesStarted = 0;
    uint64_t PlaysDropped = 0;  ///< by cooldown, a full queue or the effects switch
    uint64_t VoicesStolen = 0;  ///< ended early to make room (voice cap, MaxInstances)
    int MostVoices = 0;         ///< the most voices at once (not counting ones fading away)
    float PeakOut = 0;          ///< the loudest output sample
};

class Mixer {
public:
    static constexpr int kMaxSounds = 64;
    static constexpr int kChannels = 2;

    explicit Mixer(const MixerDef& def = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const MixerDef& Def() const { return _def; }
    int SampleRate() const { return _def.SampleRate; }

    // --- game thread ---------------------------------------------------------------------
    /// Registers a sound (resampled to the mixer's rate when it has another); 0 when the table
    /// of kMaxSounds is full. Sounds are kept for the mixer's life.
    SoundId AddSound(SoundBuffer sound, const SoundOptions& options = {});
    /// Sets the music loop; it plays, from its start, whenever music is on. Set once: a later
    /// call is ignored (returns false).
    bool SetMusic(SoundBuffer loop);
    /// Registers a sound whose samples `recipe` renders later (RenderPending, or the background
    /// renderer), so that synthesis need not hold up a window's first frame. Until its samples
    /// are there a play of it is dropped. 0 when the table is full.
    SoundId AddSoundLater(SoundRecipe recipe, const SoundOptions& options = {});
    /// The music loop, rendered later like AddSoundLater's sounds; it starts once it is there.
    bool SetMusicLater(SoundRecipe recipe);
    /// AddSoundLater and SetMusicLater for sounds that can be rendered a piece at a time
    /// (RenderPendingPiece); RenderPending and the background renderer render them whole.
    SoundId AddSoundInPieces(SoundPieces pieces, const SoundOptions& options = {});
    bool SetMusicInPieces(SoundPieces pieces);
    /// Renders the next sound still waiting for its samples, on the calling thread; false when
    /// none waits. Safe beside the background renderer.
    bool RenderPending();
    /// Renders a piece of about `work` units of the first sound still waiting (a recipe that
    /// cannot be cut renders whole); false when none waits. Safe beside the background
    /// renderer. A page renders its sounds this way in its idle time, so that no task is long.
    bool RenderPendingPiece(long work);
    /// Renders every waiting sound on a worker thread of the mixer's own, which the destructor
    /// joins. Where the platform has no threads (a page without them) it does nothing and the
    /// caller renders them with RenderPending, a few at a time.
    void RenderPendingInBackground();
    /// True while a registered sound or the music waits for its samples.
    bool SoundsPending() const;
    /// Plays a sound at `gain` (0 to 1), `pitch` (a rate: 2 is an octave up) and `pan`
    /// (-1 left to 1 right), starting `delay` seconds (0 to 1) after the next Render begins.
    /// Never waits; a play that does not fit is dropped, a silent one (gain 0) ignored.
    void Play(SoundId sound, float gain = 1, float pitch = 1, float pan = 0, float delay = 0);
    /// The switches: each takes effect at the next Render, with a short fade.
    void SetEffectsOn(bool on);
    void SetMusicOn(bool on);
    /// Turns the music down to DuckedMusic (a popup is showing) or back up.
    void SetDucked(bool ducked);
    /// Fades the music out and holds its place (the game is paused), or fades it back in.
    void SetPaused(bool paused);
    bool EffectsOn() const { return _effectsOn; }
    bool MusicOn() const { return _musicOn; }
    bool Ducked() const { return _ducked; }
    bool Paused() const { return _paused; }
    /// The counters so far.
    MixerStats Stats() const;

    // --- audio thread --------------------------------------------------------------------
    /// Mixes `frames` stereo frames (interleaved left, right) into `out`, replacing what it
    /// held. Allocates nothing and takes no lock.
    void Render(float* out, int frames);
    /// Voices playing after the last Render.
    int ActiveVoices() const { return _activeVoices.load(std::memory_order_relaxed); }

    /// The music loop alone, at a steady level, is all that Render would now produce: no voice
    /// plays or waits, no command waits, every fade has settled and the limiter is at rest.
    /// Then `gain` is what each sample of MusicLoop() is multiplied by (0: the music is silent
    /// and holds its place) and `position` the loop's next sample. A player that can loop the
    /// music itself (a page's audio worklet while the game rests) may then play it in the
    /// mixer's place and tell the mixer afterwards with SkipMusic.
    bool SteadyMusic(float& gain, double& position) const;
    /// Moves the mix on by `frames` stereo frames as if Render had played the music alone at
    /// the levels of the last Render (see SteadyMusic): the music's place, the mixer's clock and
    /// its counters. Commands waiting stay for the next Render.
    void SkipMusic(uint64_t frames);
    /// The music loop's samples (mono, at the mixer's rate) once they are there, else null.
    const SoundBuffer* MusicLoop() const { return _musicPublished.load(std::memory_order_acquire); }
    /// True while a command (a play, a switch) waits for the next Render.
    bool CommandsWaiting() const {
        return _head.load(std::memory_order_acquire) != _tail.load(std::memory_order_acquire);
    }

private:
    enum class CommandType : uint8_t { Play, Effects, Music, Duck, Pause };
    struct Command {
        CommandType Type = CommandType::Play;
        bool Flag = false;
        SoundId Sound = 0;
        float Gain = 1, Pitch = 1, Pan = 0, Delay = 0;
    };
    struct Sound {
        SoundBuffer Buffer;
        SoundOptions Options;
        /// Set once Buffer holds the samples (at once for AddSound, later for AddSoundLater).
        std::atomic<bool> Ready{false};
    };
    /// A sound waiting for its samples; Target null for the music.
    struct PendingSound {
        Sound* Target = nullptr;
        SoundPieces Pieces;
    };
    struct Voice {
        const Sound* Source = nullptr;
        SoundId Id = 0;
        double Position = 0;  ///< in source samples
        double Step = 1;
        float Left = 0, Right = 0;
        float Fade = 1;  ///< 1 while playing; falls to 0 when the voice is ended early
        bool Ending = false;
        int Wait = 0;          ///< output frames of silence before its first sample
        uint64_t Started = 0;  ///< serial of its start, for "oldest"
    };

    /// Does `work` units of the first waiting sound, publishing it once finished; false when
    /// none waits.
    bool RenderPendingWork(long work);
    void Publish(PendingSound& done, SoundBuffer samples);
    void Push(const Command& c);
    void DrainCommands();
    void StartVoice(const Command& c);
    void EndVoice(Voice& v);
    /// Render's work for at most kChunkFrames frames.
    void RenderChunk(float* out, int frames, float& peak);
    /// Adds voice `v` into the first `frames` frames of `left` and `right`.
    static void MixVoice(Voice& v, float* left, float* right, int frames, float stealStep);
    /// Moves a gain toward its target by at most `step`.
    static float Approach(float value, float target, float step);

    MixerDef _def;
    // Game-thread state (what the last command said).
    bool _effectsOn = true, _musicOn = true, _ducked = false, _paused = false;

    // The sound table: written by the game thread up to _soundCount, then published.
    std::array<std::unique_ptr<Sound>, kMaxSounds> _sounds;
    std::atomic<uint32_t> _soundCount{0};
    std::unique_ptr<SoundBuffer> _music;
    bool _musicSet = false;  ///< SetMusic or SetMusicLater was called (game thread)
    std::atomic<const SoundBuffer*> _musicPublished{nullptr};

    // Sounds registered before their samples: taken in order by RenderPending and the worker.
    mutable std::mutex _pendingMutex;
    std::deque<PendingSound> _pending;
    int _rendering = 0;  ///< recipes taken off _pending and not yet published
    std::atomic<bool> _stopWorker{false};
    std::thread _worker;

    // The command ring: the game thread writes at _head, the audio thread reads at _tail.
    static constexpr uint32_t kQueueSize = 256;
    std::array<Command, kQueueSize> _queue;
    std::atomic<uint32_t> _head{0}, _tail{0};
    std::atomic<uint64_t> _droppedOnGameThread{0};

    // Audio-thread state.
    std::vector<Voice> _voices;
    /// Render works in chunks of this many frames, its scratch sums kept here.
    static constexpr int kChunkFrames = 512;
    std::array<float, kChunkFrames> _effectsGain{}, _left{}, _right{};
    std::array<uint64_t, kMaxSounds> _lastStart{};  ///< frame of each sound's last start
    std::array<bool, kMaxSounds> _everStarted{};
    uint64_t _frame = 0, _serial = 0;
    bool _effectsWanted = true, _musicWanted = true, _duckWanted = false, _pauseWanted = false;
    // Current (fading) levels: effects switch; music switch, duck and pause.
    float _effectsLevel = 1, _musicSwitch = 1, _duckLevel = 1, _pauseLevel = 0;
    double _musicPosition = 0;
    float _limiterGain = 1;
    /// The loudest sample of the published music loop (measured once, for SteadyMusic).
    mutable const SoundBuffer* _musicMeasured = nullptr;
    mutable float _musicPeak = 0;

    // Counters the game thread reads.
    std::atomic<uint64_t> _framesRendered{0}, _voicesStarted{0}, _dropped{0}, _stolen{0};
    std::atomic<int> _mostVoices{0}, _activeVoices{0};
    std::atomic<float> _peakOut{0};
};

}  // namespace upshot
