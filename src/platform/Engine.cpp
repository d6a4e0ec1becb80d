#include "platform/Engine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

#include "platform/Log.h"

namespace upshot {

Engine* Engine::s_current = nullptr;

GameObject* ResolveObject(ObjectId id) {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->Resolve(id) : nullptr;
}

Engine::Engine() : _coroutines(std::make_unique<Coroutines>(*this)) {
    _previous = s_current;
    s_current = this;
}

Engine::~Engine() {
    Engine* previous = s_current;
    s_current = this;  // hooks and frames being freed resolve through this engine
    // Routines first: their frames may hold handles, never the other way round.
    _coroutines->DestroyAll();
    DestroyRoots(kPersistentScene, true);
    _coroutines->DestroyAll();
    s_current = previous == this ? _previous : previous;
}

Engine& Engine::Current() {
    assert(s_current && "no engine: create an upshot::Engine first");
    return *s_current;
}

Engine* Engine::CurrentOrNull() {
    return s_current;
}

void Engine::Guard(const char* where, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(e.what());
    } catch (...) {
        Log::Error(std::string("unknown error in ") + where);
    }
}

// --- objects ---------------------------------------------------------------------------------

GameObject& Engine::NewObject(std::string name, SceneId scene) {
    // The object learns its id at construction: take the slot first, then fill it.
    ObjectId id = _objects.Add(nullptr);
    std::unique_ptr<GameObject>& slot = *_objects.Get(id);
    slot.reset(new GameObject(*this, id, std::move(name), scene));
    slot->_creationOrder = _objectsMade++;
    return *slot;
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    GameObject& go =
        NewObject(std::move(name), parent ? parent->GetGameObject().Scene() : _activeScene);
    if (parent) go.GetTransform().SetParent(parent, false);
    return go;
}

GameObject& Engine::CreateTemplate(std::string name) {
    GameObject& go = NewObject(std::move(name), _activeScene);
    go._isTemplate = true;
    return go;
}

GameObject& Engine::CreatePersistentObject(std::string name) {
    return NewObject(std::move(name), kPersistentScene);
}

GameObject* Engine::Resolve(ObjectId id) const {
    const std::unique_ptr<GameObject>* slot = _objects.Get(id);
    return slot ? slot->get() : nullptr;
}

GameObject* Engine::FindObject(const std::string& name) const {
    for (uint32_t i = 1; i < _objects.End(); ++i) {
        const std::unique_ptr<GameObject>* slot = _objects.At(i);
        if (slot && !(*slot)->IsTemplate() && (*slot)->Name() == name) return slot->get();
    }
    return nullptr;
}

void Engine::CloneInto(const GameObject& from, GameObject& to, ObjectRemap& map,
                       std::vector<GameObject*>& made) {
    map.Add(from.Id(), to.Id());
    made.push_back(&to);
    to._activeSelf = from._activeSelf;
    to._transform._localPosition = from._transform._localPosition;
    to._transform._localRotation = from._transform._localRotation;
    to._transform._localScale = from._transform._localScale;
    for (auto& c : from._components) {
        auto copy = c->Clone();
        copy->_owner = &to;
        to._components.push_back(std::move(copy));
    }
    for (Transform* child : from._transform.Children()) {
        GameObject& cc = NewObject(child->GetGameObject().Name(), to.Scene());
        cc._constructing = true;
        cc._transform._parent = &to._transform;
        to._transform._children.push_back(&cc._transform);
        CloneInto(child->GetGameObject(), cc, map, made);
    }
}

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent, Vec3 position,
                                Quat rotation) {
    SceneId scene = parent ? parent->GetGameObject().Scene() : _activeScene;
    GameObject& root = NewObject(original.Name(), scene);
    root._constructing = true;
    ObjectRemap map;
    std::vector<GameObject*> made;
    {
        HandleCopyScope copiedHandles;
        CloneInto(original, root, map, made);
        copiedHandles.Apply(map);
    }
    for (GameObject* go : made)
        for (auto& c : go->_components) c->RemapReferences(map);
    if (parent) root._transform.SetParent(parent, false);
    root._transform.SetPosition(position);
    root._transform.SetRotation(rotation);
    for (GameObject* go : made) {
        go->_constructing = false;
        for (auto& c : go->_components) OnAttach(*go, *c);
    }
    // Hooks run after the whole copy is assembled, so Awake sees its children and references.
    if (root.ActiveInHierarchy()) ActivateTree(root);
    return root;
}

void Engine::OnAttach(GameObject& go, Component& c) {
    (void)go;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) RegisterBehaviour(*b);
}

void Engine::RegisterBehaviour(Behaviour& b) {
    if (b._updateIndex >= 0) return;
    b._updateIndex = int(_behaviours.size());
    _behaviours.push_back(&b);
}

void Engine::AwakeComponent(Behaviour& b) {
    if (b._awoken) return;
    b._awoken = true;
    Guard("Awake", [&] { b.Awake(); });
}

void Engine::CallEnable(Behaviour& b) {
    if (b._enabledCalled || !b._enabled) return;
    b._enabledCalled = true;
    Guard("OnEnable", [&] { b.OnEnable(); });
}

void Engine::CallDisable(Behaviour& b) {
    if (!b._enabledCalled) return;
    b._enabledCalled = false;
    Guard("OnDisable", [&] { b.OnDisable(); });
}

void Engine::ActivateTree(GameObject& go) {
    if (!go.ActiveInHierarchy() || go._constructing) return;
    // Index loop: hooks may add components or children.
    for (size_t i = 0; i < go._components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go._components[i].get());
        if (!b) continue;
        AwakeComponent(*b);
        if (!go.ActiveInHierarchy()) return;  // a hook deactivated it
        CallEnable(*b);
    }
    for (size_t i = 0; i < go._transform._children.size(); ++i)
        ActivateTree(go._transform._children[i]->GetGameObject());
}

void Engine::DeactivateTree(GameObject& go) {
    for (size_t i = 0; i < go._components.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(go._components[i].get())) CallDisable(*b);
    _coroutines->StopOwnedBy(go.Id());
    for (size_t i = 0; i < go._transform._children.size(); ++i) {
        GameObject& child = go._transform._children[i]->GetGameObject();
        if (child._activeSelf) DeactivateTree(child);
    }
}

void Engine::Destroy(GameObject& object) {
    if (object._destroyQueued) return;
    object._destroyQueued = true;
    _destroyQueue.push_back(object.Id());
}

void Engine::Destroy(GameObject& object, float delay) {
    ObjectId id = object.Id();
    ScheduleCall({}, delay, false, [this, id] {
        if (GameObject* go = Resolve(id)) Destroy(*go);
    });
}

void Engine::DestroySubtree(GameObject& go) {
    // Children first, last child first, so a parent's OnDestroy still sees nothing half-gone
    // above it.
    while (!go._transform._children.empty())
        DestroySubtree(go._transform._children.back()->GetGameObject());
    for (auto& c : go._components)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->_awoken)
            Guard("OnDestroy", [&] { b->OnDestroy(); });
    _coroutines->StopOwnedBy(go.Id());
    for (FrameSystem* s : _systems) s->OnObjectDestroyed(go);
    FreeObject(go);
}

void Engine::DestroyImmediate(GameObject& object) {
    if (object.ActiveInHierarchy()) DeactivateTree(object);
    DestroySubtree(object);
}

void Engine::FreeObject(GameObject& go) {
    if (Transform* p = go._transform._parent) {
        auto& siblings = p->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &go._transform),
                       siblings.end());
        go._transform._parent = nullptr;
    }
    for (auto& c : go._components)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->_updateIndex >= 0) {
            _behaviours[size_t(b->_updateIndex)] = nullptr;
            b->_updateIndex = -1;
            _deadBehaviours++;
        }
    // Freed after the slot: destructors may make objects, in this slot too.
    std::unique_ptr<GameObject> owned = _objects.Remove(go.Id());
    owned.reset();
}

void Engine::FlushDestroyQueue() {
    // Destruction may queue more (OnDestroy hooks); loop until empty.
    while (!_destroyQueue.empty()) {
        auto queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (ObjectId id : queue)
            if (GameObject* go = Resolve(id)) DestroyImmediate(*go);
    }
}

// --- frame loop -------------------------------------------------------------------------------

void Engine::SetFixedStep(float dt, int maxStepsPerFrame) {
    _fixedStep = dt;
    _maxFixedSteps = maxStepsPerFrame;
}

void Engine::AddSystem(FrameSystem* system) {
    _systems.push_back(system);
}

void Engine::RemoveSystem(FrameSystem* system) {
    _systems.erase(std::remove(_systems.begin(), _systems.end(), system), _systems.end());
}

void Engine::ScheduleCall(ObjectId owner, float delay, bool realTime, std::function<void()> fn) {
    AddTimer(owner, nullptr, delay, realTime, std::move(fn));
}

void Engine::AddTimer(ObjectId owner, const Behaviour* behaviour, float delay, bool realTime,
                      std::function<void()> fn) {
    _delayedCalls.Add(_time, delay, realTime, owner, behaviour, std::move(fn));
}

void Engine::ForgetBehaviour(Behaviour& b) {
    _coroutines->StopStartedBy(&b);
    _delayedCalls.ForgetBehaviour(b);
}

void Engine::SetSpriteArts(std::shared_ptr<const SpriteArtTable> arts) {
    _spriteArts = arts ? std::move(arts) : SpriteArtTable::BuiltIns();
}

void Engine::SetLayoutNeeds(const ScreenLayoutNeeds& needs) {
    _layoutNeeds = needs;
    _layoutScreen = _input.Screen;
    _layout = ScreenLayout::Compute(_layoutScreen, _layoutNeeds);
}

void Engine::SetInput(const InputState& state) {
    _input = state;
    FollowScreen();
}

void Engine::SetBoardInputSeparate(bool separate) {
    if (separate == _boardSeparate) return;
    _boardSeparate = separate;
    _boardQueue = InputQueue();
    _boardInput = InputState();
    _boardInput.ScreenSize = _input.ScreenSize;
    _boardInput.Screen = _input.Screen;
}

void Engine::FollowScreen() {
    if (_input.Screen == _layoutScreen) return;
    _layoutScreen = _input.Screen;
    _layout = ScreenLayout::Compute(_layoutScreen, _layoutNeeds);
}

const ScreenLayout* Engine::LayoutFor(Vec2 viewSize) const {
    return _layout.Adaptive() && _layout.Size == viewSize ? &_layout : nullptr;
}

void Engine::Step(float dt) {
    // The order of the phases is documented at the top of Engine.h.
    assert(!_inStep && "Step is not reentrant");
    Engine* previous = std::exchange(s_current, this);
    _inStep = true;
    _input = _inputQueue.Snapshot();
    if (_boardSeparate) {
        // The board's pointer lives on the same screen as the primary one.
        _boardInput = _boardQueue.Snapshot();
        _boardInput.ScreenSize = _input.ScreenSize;
        _boardInput.Screen = _input.Screen;
        _boardInput.Focused = _input.Focused;
    }
    FollowScreen();
    AdvanceTime(dt);
    // Behaviours made during Start or Update start and update from the next frame on.
    const size_t behaviours = _behaviours.size();
    StartNewBehaviours(behaviours);
    UpdateBehaviours(behaviours);
    _coroutines->ResumeDue(_time);
    TickFrameSystems();
    _delayedCalls.RunDue(*this);
    RunFixedSteps();
    FlushDestroyQueue();
    CompactBehaviours();
    _inStep = false;
    LoadPendingScene();
    RunBetweenFrames();
    s_current = previous;
}

void Engine::CallBetweenFrames(std::function<void()> fn) {
    _betweenFrames.push_back(std::move(fn));
    if (!_inStep && !_loading) RunBetweenFrames();
}

void Engine::RunBetweenFrames() {
    // Taken out first: a call may step frames, which must not run it again.
    for (std::function<void()>& fn : std::exchange(_betweenFrames, {}))
        Guard("a call between frames", fn);
}

void Engine::AdvanceTime(float dt) {
    _time.FrameCount++;
    _time.UnscaledDeltaTime = dt;
    _time.DeltaTime = dt * _time.TimeScale;
    _time.RealTime += double(dt);
    _time.GameTime += double(_time.DeltaTime);
}

void Engine::StartNewBehaviours(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _behaviours[i];
        if (!b || b->_started || !b->IsActiveAndEnabled()) continue;
        b->_started = true;
        Guard("Start", [&] { b->Start(); });
    }
}

void Engine::UpdateBehaviours(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _behaviours[i];
        if (!b || !b->_started || !b->IsActiveAndEnabled()) continue;
        Guard("Update", [&] { b->Update(); });
    }
}

void Engine::TickFrameSystems() {
    // Index loop: a system's tick may add systems.
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->LateTick(_time);
}

void Engine::RunFixedSteps() {
    if (_fixedStep <= 0) return;
    _fixedAccumulator += double(_time.DeltaTime);
    // How many steps this frame runs, counted first so that each system knows its last.
    int due = 0;
    for (double left = _fixedAccumulator; left >= double(_fixedStep) && due < _maxFixedSteps;
         left -= double(_fixedStep))
        due++;
    int steps = 0;
    while (steps < due) {
        for (size_t i = 0; i < _systems.size(); ++i)
            _systems[i]->FixedStep(_fixedStep, steps + 1, due);
        _fixedAccumulator -= double(_fixedStep);
        steps++;
    }
    // Capped so that a long frame cannot spiral: the time left over is dropped.
    if (steps == _maxFixedSteps && _fixedAccumulator > double(_fixedStep)) _fixedAccumulator = 0;
}

void Engine::CompactBehaviours() {
    // Destroyed behaviours leave holes in the update list so that indices stay valid during a
    // frame; close them once they are many, and more than half the list.
    if (_deadBehaviours <= 64 || _deadBehaviours * 2 <= _behaviours.size()) return;
    size_t w = 0;
    for (Behaviour* b : _behaviours)
        if (b) {
            b->_updateIndex = int(w);
            _behaviours[w++] = b;
        }
    _behaviours.resize(w);
    _deadBehaviours = 0;
}

void Engine::LoadPendingScene() {
    if (_pendingScene.empty()) return;
    std::string name = std::exchange(_pendingScene, {});
    LoadSceneNow(name);
}

// --- scenes -----------------------------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    _sceneBuilders[name] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
    if (_sceneBuilders.find(name) == _sceneBuilders.end())
        throw std::runtime_error("Scene '" + name + "' is not registered");
    // Inside a frame or a scene build the caller's objects and frames are still running:
    // unloading under them would free what is executing.
    if (_inStep || _loading) {
        _pendingScene = name;
        return;
    }
    LoadSceneNow(name);
}

void Engine::DestroyRoots(SceneId scene, bool everyScene) {
    // Hooks of dying objects may make objects, also in slots freed a moment ago: repeat until a
    // pass finds none. The bound only stops a hook that makes a new dying object every time.
    for (int pass = 0; pass < 16; ++pass) {
        bool found = false;
        for (uint32_t i = 1; i < _objects.End(); ++i) {
            std::unique_ptr<GameObject>* slot = _objects.At(i);
            GameObject* go = slot ? slot->get() : nullptr;
            if (!go || go->GetTransform().Parent()) continue;
            if (!everyScene && go->Scene() != scene) continue;
            DestroyImmediate(*go);
            found = true;
        }
        if (!found) return;
    }
    Log::Error("objects kept making objects while being destroyed; some were left");
}

void Engine::UnloadScene(SceneId scene) {
    if (scene == kPersistentScene) return;
    _coroutines->DestroyScene(scene);
    DestroyRoots(scene, false);
    // Routines started by OnDisable/OnDestroy hooks of the dying scene die with it too.
    _coroutines->DestroyScene(scene);
    _delayedCalls.DropOrphans(*this);
    // Pending end-of-frame destruction of objects that outlive the scene still happens.
    _destroyQueue.erase(std::remove_if(_destroyQueue.begin(), _destroyQueue.end(),
                                       [&](ObjectId id) { return !Resolve(id); }),
                        _destroyQueue.end());
}

void Engine::UnloadActiveScene() {
    if (_activeScene != 0) UnloadScene(_activeScene);
    _activeScene = 0;
    _activeSceneName.clear();
}

void Engine::LoadSceneNow(const std::string& nameArg) {
    // A copy: the caller may pass ActiveSceneName(), which the unload below clears.
    const std::string name = nameArg;
    auto it = _sceneBuilders.find(name);
    if (it == _sceneBuilders.end())
        throw std::runtime_error("Scene '" + name + "' is not registered");
    Engine* previous = s_current;
    s_current = this;
    UnloadActiveScene();
    _activeScene = _nextSceneId++;
    _activeSceneName = name;
    SceneBuilder builder = it->second;  // the builder may register scenes
    const bool wasLoading = std::exchange(_loading, true);
    Guard("scene load", [&] { builder(*this); });
    _loading = wasLoading;
    // A load asked for by the builder runs now that it has finished (or at the end of the frame).
    if (!_loading && !_inStep && !_pendingScene.empty()) {
        std::string next = std::exchange(_pendingScene, {});
        LoadSceneNow(next);
    }
    s_current = previous;
}

}  // namespace upshot
