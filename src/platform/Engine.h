#pragma once
/// The engine: owns every scene object, runs the frame loop and keeps time. One engine is
/// current at a time (`Engine::Current()`); handles and routines resolve through it.
///
/// The order of one frame (`Step`):
///   1. input snapshot            5. routine resumption
///   2. time                      6. frame systems: tweens, animators, particles; delayed calls
///   3. Start of new behaviours   7. fixed physics steps (capped per frame)
///   4. Update in creation order  8. end-of-frame destruction, then a requested scene load
/// The backend renders after Step returns.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Coroutines.h"
#include "platform/DelayedCalls.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/SlotPool.h"
#include "platform/SpriteArt.h"

namespace upshot {

/// Clocks of the current frame, all driven by Step, never by the OS clock.
struct TimeState {
    double GameTime = 0;  ///< seconds of game time (scaled) since start
    double RealTime = 0;  ///< unscaled real seconds since start
    float DeltaTime = 0;  ///< this frame's duration in game time
    float UnscaledDeltaTime = 0;
    float TimeScale = 1;
    uint64_t FrameCount = 0;  ///< frames stepped so far, this one included
};

/// Per-frame work outside behaviours (tweens, animators, particles, physics).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    /// Phase 6 of the frame.
    virtual void LateTick(const TimeState&) {}
    /// Phase 7: called once per fixed step of `dt` seconds.
    virtual void FixedTick(float /*dt*/) {}
    /// Phase 7 as the engine calls it: fixed step `step` (from 1) of the `steps` this frame runs
    /// (nothing but the fixed steps runs between two steps of a frame, so a system may leave
    /// what only game code reads until the last one, or take several steps as one).
    /// FixedTick unless overridden.
    virtual void FixedStep(float dt, int /*step*/, int /*steps*/) { FixedTick(dt); }
    /// The object is being destroyed; drop what refers to it.
    virtual void OnObjectDestroyed(GameObject&) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // --- objects -------------------------------------------------------------------------
    /// A new active object in the active scene (or under `parent`, in its scene).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// A new object template: an inactive tree root that only Instantiate copies.
    GameObject& CreateTemplate(std::string name);
    /// A new object kept across scene loads (like the shared routine runner).
    GameObject& CreatePersistentObject(std::string name);
    GameObject* Resolve(ObjectId id) const;
    /// Copies `original` and its descendants under `parent` at a world position and rotation.
    GameObject& Instantiate(const GameObject& original, Transform* parent, Vec3 position,
                            Quat rotation);
    /// Destroys at the end of the frame; destroying twice is harmless.
    void Destroy(GameObject& object);
    /// Destroys after `delay` seconds of game time.
    void Destroy(GameObject& object, float delay);
    /// Destroys now, with its descendants (hooks run first).
    void DestroyImmediate(GameObject& object);
    /// Number of live objects (templates and persistent objects included).
    size_t ObjectCount() const { return _objects.Count(); }
    /// The first live object (not a template) named `name`, in slot order.
    GameObject* FindObject(const std::string& name) const;
    /// The first component of type T on a live object (not a template) for which `pred` holds.
    template <class T, class Pred>
    T* FindComponent(Pred pred) const {
        for (uint32_t i = 1; i < _objects.End(); ++i) {
            const auto* slot = _objects.At(i);
            const GameObject* go = slot ? slot->get() : nullptr;
            if (!go || go->IsTemplate()) continue;
            for (auto& c : go->Components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && pred(*t)) return t;
        }
        return nullptr;
    }

    // --- frame loop ------------------------------------------------------------------------
    /// Runs one frame of `dt` seconds of real time.
    void Step(float dt);
    const TimeState& Time() const { return _time; }
    void SetTimeScale(float scale) { _time.TimeScale = scale; }
    /// Fixed physics step and the most steps one frame may run.
    void SetFixedStep(float dt, int maxStepsPerFrame);
    float FixedStep() const { return _fixedStep; }

    InputQueue& InputEvents() { return _inputQueue; }
    const InputState& Input() const { return _input; }
    /// Replaces the current frame's input until the next Step takes its own snapshot of the
    /// queue (for calling input-reading code directly between frames).
    void SetInput(const InputState& state);
    /// The pointer the board answers (the drawing, its feedback, the recording hand): the
    /// primary pointer, or, while the board's input is separate, a queue of its own that only
    /// the game feeds (a watched replay's drawings), so the player's pointer reaches the
    /// interface but never draws.
    InputQueue& BoardInputEvents() { return _boardSeparate ? _boardQueue : _inputQueue; }
    const InputState& BoardInput() const { return _boardSeparate ? _boardInput : _input; }
    /// Separates the board's pointer from the primary one (or joins them again); the board's
    /// queue starts empty with its pointer up.
    void SetBoardInputSeparate(bool separate);
    bool BoardInputSeparate() const { return _boardSeparate; }
    /// How many steps of the frame's duration a window runs for each frame it draws (a replay
    /// watched at 2x or 4x): each step is a frame of the usual length, so the game played is
    /// the same at every speed. 1 unless set; at least 1.
    void SetStepsPerFrame(int steps) { _stepsPerFrame = steps < 1 ? 1 : steps; }
    int StepsPerFrame() const { return _stepsPerFrame; }

    /// What the scene needs room for on the screen (the board, the HUD's strips); kept until
    /// changed, so a scene sets it when it is built.
    void SetLayoutNeeds(const ScreenLayoutNeeds& needs);
    const ScreenLayoutNeeds& LayoutNeeds() const { return _layoutNeeds; }
    /// Where the board and the interface go on the current frame's screen.
    const ScreenLayout& Layout() const { return _layout; }
    /// The layout when it is adaptive and made for a view of `viewSize` pixels, else null (the
    /// fixed framing applies).
    const ScreenLayout* LayoutFor(Vec2 viewSize) const;

    /// The looks of the sprites the scene names, kept until changed (a scene sets them when it
    /// is built); the built-ins alone until then. Never null.
    void SetSpriteArts(std::shared_ptr<const SpriteArtTable> arts);
    const std::shared_ptr<const SpriteArtTable>& SpriteArts() const { return _spriteArts; }

    void AddSystem(FrameSystem* system);
    void RemoveSystem(FrameSystem* system);

    /// Calls `fn` after `delay` seconds (game time, or real time when `realTime`), unless
    /// `owner` is set and destroyed first.
    void ScheduleCall(ObjectId owner, float delay, bool realTime, std::function<void()> fn);

    // --- scenes ----------------------------------------------------------------------------
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    /// Loads a scene by name at the end of the current frame (at once between frames, after the
    /// load in progress during a load): the active scene's objects, routines and tasks are
    /// destroyed, then the builder runs. An unregistered name throws here, at the call.
    void LoadScene(const std::string& name);
    /// Loads now (start-up and tests; never from inside a frame).
    void LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return _activeSceneName; }
    SceneId ActiveScene() const { return _activeScene; }
    /// Unloads the active scene without loading another (between frames, like LoadSceneNow).
    void UnloadActiveScene();
    /// Runs `fn` once between frames: at the end of the current frame, after its scene load
    /// (at once when no frame is running). It may load scenes and step frames of its own.
    void CallBetweenFrames(std::function<void()> fn);

    Coroutines& Routines() { return *_coroutines; }

    /// Asks the program to end after this frame (a Quit control); a window loop ends, headless
    /// runs ignore it.
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    /// Runs `fn`, logging an exception at error level instead of letting it pass.
    static void Guard(const char* where, const std::function<void()>& fn);

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;

    GameObject& NewObject(std::string name, SceneId scene);
    void FreeObject(GameObject& object);
    void CloneInto(const GameObject& from, GameObject& to, ObjectRemap& map,
                   std::vector<GameObject*>& made);
    void RegisterBehaviour(Behaviour& b);
    void AwakeComponent(Behaviour& b);
    void OnAttach(GameObject& go, Component& c);
    /// Hooks for a tree that just became active (Awake, OnEnable) or inactive (OnDisable).
    void ActivateTree(GameObject& go);
    void DeactivateTree(GameObject& go);
    void CallEnable(Behaviour& b);
    void CallDisable(Behaviour& b);
    void DestroySubtree(GameObject& go);
    void AddTimer(ObjectId owner, const Behaviour* behaviour, float delay, bool realTime,
                  std::function<void()> fn);
    /// Drops what a behaviour being removed from its object has running: routines, calls.
    void ForgetBehaviour(Behaviour& b);
    /// Destroys every root object of `scene` (of every scene with `everyScene`), with children.
    void DestroyRoots(SceneId scene, bool everyScene);
    void FlushDestroyQueue();
    // The phases of Step that are more than one call.
    void AdvanceTime(float dt);
    void StartNewBehaviours(size_t count);
    void UpdateBehaviours(size_t count);
    void TickFrameSystems();
    void RunFixedSteps();
    /// Closes the holes destroyed behaviours left in the update list.
    void CompactBehaviours();
    void LoadPendingScene();
    void RunBetweenFrames();
    void UnloadScene(SceneId scene);

    static Engine* s_current;
    Engine* _previous = nullptr;

    SlotPool<std::unique_ptr<GameObject>, ObjectId> _objects;
    uint64_t _objectsMade = 0;  ///< objects ever made: the next one's creation order

    std::vector<Behaviour*> _behaviours;  // creation order; nullptr once destroyed
    size_t _deadBehaviours = 0;
    std::vector<ObjectId> _destroyQueue;
    DelayedCalls _delayedCalls;

    TimeState _time;
    float _fixedStep = 1.0f / 60.0f;
    int _maxFixedSteps = 4;
    double _fixedAccumulator = 0;
    InputQueue _inputQueue;
    InputState _input;
    bool _boardSeparate = false;
    InputQueue _boardQueue;
    InputState _boardInput;
    int _stepsPerFrame = 1;
    ScreenLayoutNeeds _layoutNeeds;
    ScreenLayout _layout;
    ScreenMetrics _layoutScreen;  ///< what `_layout` was computed for
    std::shared_ptr<const SpriteArtTable> _spriteArts = SpriteArtTable::BuiltIns();
    /// Computes the layout again when the screen of `_input` is not the one it was made for.
    void FollowScreen();
    std::vector<FrameSystem*> _systems;

    std::map<std::string, SceneBuilder> _sceneBuilders;
    std::string _activeSceneName;
    SceneId _activeScene = 0;
    SceneId _nextSceneId = 1;
    std::string _pendingScene;
    std::vector<std::function<void()>> _betweenFrames;
    bool _inStep = false;
    bool _loading = false;  // a scene builder is running
    bool _quitRequested = false;

    std::unique_ptr<Coroutines> _coroutines;
};

/// Clocks of the current engine's frame.
namespace Time {
inline float GameTime() {
    return float(Engine::Current().Time().GameTime);
}
inline float RealTime() {
    return float(Engine::Current().Time().RealTime);
}
inline float DeltaTime() {
    return Engine::Current().Time().DeltaTime;
}
inline float UnscaledDeltaTime() {
    return Engine::Current().Time().UnscaledDeltaTime;
}
inline uint64_t FrameCount() {
    return Engine::Current().Time().FrameCount;
}
}  // namespace Time

/// Scene 0 holds the objects that outlive scene loads.
constexpr SceneId kPersistentScene = 0;

}  // namespace upshot
