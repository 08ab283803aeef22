#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {
Engine* g_engine = nullptr;
double g_clockBase = 0;      // simulated device clock at g_clockBaseReal
double g_clockBaseReal = 0;
double (*g_systemUtc)() = nullptr;  // the window's and the page's system clock
double g_systemOffset = 0;          // what Set adds to it
bool g_inEndOfFrame = false;
}  // namespace

// --- Time ------------------------------------------------------------------------------------

float Time::deltaTime() { return Engine::Get().deltaTime(); }
float Time::unscaledDeltaTime() { return Engine::Get().unscaledDeltaTime(); }
double Time::time() { return Engine::Get().gameTime(); }
double Time::realtimeSinceStartup() { return Engine::Get().realTime(); }
uint64_t Time::frameCount() { return Engine::Get().frame(); }

double DeviceClock::NowSeconds() {
  if (g_systemUtc) return g_systemUtc() + g_systemOffset;
  double real = Engine::Exists() ? Engine::Get().realTime() : 0;
  return g_clockBase + (real - g_clockBaseReal);
}
void DeviceClock::Set(double unixSeconds) {
  if (g_systemUtc) {
    g_systemOffset = unixSeconds - g_systemUtc();
    return;
  }
  g_clockBase = unixSeconds;
  g_clockBaseReal = Engine::Exists() ? Engine::Get().realTime() : 0;
}
void DeviceClock::UseSystemClock(double (*utcNow)()) {
  g_systemUtc = utcNow;
  g_systemOffset = 0;
}

// --- Tasks -----------------------------------------------------------------------------------

void Task::promise_type::unhandled_exception() {
  // A sequence that throws is a programming error: say where, then stop like any other crash.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Write(std::string("A timed sequence threw: ") + e.what());
  } catch (...) {
    Log::Write("A timed sequence threw an unknown exception.");
  }
  std::terminate();
}

namespace {
// Free coroutine frames by size class (64-byte steps up to 2 KB). The pool lives for the whole
// process and is never freed: its blocks stay reachable, and a sequence started after an
// engine's end still finds it.
constexpr size_t kFrameStep = 64, kFrameClasses = 32, kFramesKept = 256;
struct FramePool {
  std::vector<void*> free[kFrameClasses];
  FramePool() {
    for (auto& list : free) list.reserve(kFramesKept);
  }
};
FramePool* g_framePool = nullptr;
size_t FrameClass(size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
}  // namespace

void* Task::promise_type::operator new(std::size_t size) {
  const size_t cls = FrameClass(size);
  if (cls >= kFrameClasses) return ::operator new(size);
  if (!g_framePool) g_framePool = new FramePool;
  std::vector<void*>& list = g_framePool->free[cls];
  if (!list.empty()) {
    void* frame = list.back();
    list.pop_back();
    return frame;
  }
  return ::operator new(cls * kFrameStep);
}

void Task::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const size_t cls = FrameClass(size);
  if (cls < kFrameClasses && g_framePool && g_framePool->free[cls].size() < kFramesKept) {
    g_framePool->free[cls].push_back(frame);  // within the reserved room: never reallocates
    return;
  }
  ::operator delete(frame);
}

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

void detail::BeginWait(SequenceState* s, WaitKind kind, double seconds) {
  assert(s && "co_await a wait only inside a sequence started with StartSequence");
  Engine& e = Engine::Get();
  s->wait = kind;
  s->waitFrame = e.frame();
  if (kind == WaitKind::GameTime) s->resumeAt = e.gameTime() + seconds;
  if (kind == WaitKind::RealTime) s->resumeAt = e.realTime() + seconds;
  // An end-of-frame wait begun while the end-of-frame sequences run means the next frame's.
  if (kind == WaitKind::EndOfFrame && g_inEndOfFrame) s->resumeAt = 1;
  else s->resumeAt = kind == WaitKind::EndOfFrame ? 0 : s->resumeAt;
}

// --- Free functions --------------------------------------------------------------------------

GameObject* Instantiate(const Prefab& prefab, Vector3 position, Transform* parent) {
  Engine& e = Engine::Get();
  e.PushDeferAwake();
  GameObject* root = prefab();
  assert(root && "a template returns the root it built");
  root->transform().SetParent(nullptr, false);
  root->transform().localPosition = position;
  root->transform().localRotation = 0;
  if (parent) root->transform().SetParent(parent, true);
  e.PopDeferAwake();
  return root;
}

void Destroy(GameObject* object) {
  if (object) Engine::Get().DestroyNow(object);
}

void Destroy(GameObject* object, float seconds) {
  if (object) Engine::Get().DestroyLater(object, Engine::Get().gameTime() + seconds);
}

void DontDestroyOnLoad(GameObject* object) {
  if (object) Engine::Get().MarkPersistent(object);
}

// --- Engine ----------------------------------------------------------------------------------

Engine::Engine() {
  assert(!g_engine && "one Engine at a time");
  g_engine = this;
  physics_ = std::make_unique<PhysicsWorld>();
  ui_ = std::make_unique<UISystem>();
  objects_.reserve(1024);
  components_.reserve(2048);
  snapshot_.reserve(2048);
}

Engine::~Engine() {
  for (auto& o : objects_)
    if (!o->parent() && !o->destroyed_) DestroyNow(o.get());
  CollectGarbage();
  for (auto& s : sequences_)
    if (s->handle) s->handle.destroy();
  sequences_.clear();
  objects_.clear();
  ui_.reset();
  physics_.reset();
  g_engine = nullptr;
}

Engine& Engine::Get() {
  assert(g_engine && "make an sf::Engine first");
  return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  scenes_.push_back({name, std::move(builder)});
}

int Engine::SceneIndexOf(const std::string& name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> names;
  for (const SceneEntry& s : scenes_) names.push_back(s.name);
  return names;
}

void Engine::LoadScene(const std::string& name) {
  int index = SceneIndexOf(name);
  if (index < 0) {
    Log::Write("Scene '" + name + "' is not in the build; staying in the current scene.");
    return;
  }
  pendingScene_ = index;
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    Log::Write("Scene index " + std::to_string(buildIndex) + " is not in the build; staying.");
    return;
  }
  pendingScene_ = buildIndex;
}

void Engine::LoadSceneNow(int buildIndex) {
  assert(!insideFrame_ && "LoadSceneNow inside a frame: use LoadScene, which loads at the start of the next frame");
  assert(buildIndex >= 0 && buildIndex < static_cast<int>(scenes_.size()));
  DoSceneLoad(buildIndex);
}

std::string Engine::activeSceneName() const {
  return activeScene_ >= 0 ? scenes_[static_cast<size_t>(activeScene_)].name : std::string();
}

void Engine::DoSceneLoad(int index) {
  // The old scene ends: every root that does not survive loads goes, with its children.
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->parent() && !o->dontDestroyOnLoad_) DestroyNow(o.get());
  CollectGarbage();
  activeScene_ = index;
  PushDeferAwake();
  scenes_[static_cast<size_t>(index)].build();
  PopDeferAwake();
}

/*
 One frame, in this order; everything runs on the main thread.
  1. A scene load asked for during the last frame happens: the old scene's objects end, the new
     scene is built, objects marked to survive stay.
  2. Start, for every enabled component on an active object that has not started, in creation
     order. Components made during this phase start next frame.
  3. Physics: one step per 0.02 s of accumulated game time; trigger callbacks after each step.
  4. Input: the backend's events become taps and key presses; the UI fires button and slider
     callbacks. A frame tape, when one is set, reads the UI's queue first (a recording) or puts
     the recorded input in its place (a replay); it also sees the deltas before phase 1.
  5. Update on every active, enabled, started component, in creation order.
  6. Timed sequences whose wait is over resume, each at most once per frame.
  7. Render.
  8. Sequences waiting for the end of the frame resume.
  9. Delayed destroys that are due happen; destroyed objects are freed.
 Objects made during a phase join the later phases of this frame only where said; destroys take
 effect at once for look-ups and callbacks, and free memory in phase 9.
*/
void Engine::Frame(float dt, float realDt) {
  if (tape_) tape_->BeginFrame(dt, realDt);
  insideFrame_ = true;
  ++frame_;
  dt_ = dt;
  realDt_ = realDt;
  gameTime_ += dt;
  realTime_ += realDt;

  // 1. Scene load.
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    pendingScene_ = -1;
    DoSceneLoad(index);
  }

  // 2. Start.
  snapshot_.assign(components_.begin(), components_.end());
  for (Component* c : snapshot_) {
    if (c->destroyed_ || c->started_ || !c->awoken_ || !c->enabled_ || !c->gameObject_->activeInHierarchy())
      continue;
    c->started_ = true;
    c->Start();
  }

  // 3. Physics.
  physics_->Simulate(dt);

  // 4. Input.
  if (tape_) tape_->Input(*ui_);
  ui_->ProcessInput();

  // 5. Update.
  snapshot_.assign(components_.begin(), components_.end());
  for (Component* c : snapshot_) {
    if (c->destroyed_ || !c->started_ || !c->enabled_ || !c->gameObject_->activeInHierarchy()) continue;
    c->Update();
  }

  // 6. Sequences.
  ResumeSequences(false);

  // 7. Render.
  if (onRender) onRender();

  // 8. End of frame.
  ResumeSequences(true);

  // 9. Destroys.
  for (size_t i = 0; i < delayed_.size(); ++i) {
    if (delayed_[i].at <= gameTime_) {
      GameObject* o = delayed_[i].object;
      delayed_[i] = delayed_.back();
      delayed_.pop_back();
      --i;
      if (!o->destroyed_) DestroyNow(o);
    }
  }
  if (garbage_) CollectGarbage();
  insideFrame_ = false;
  if (tape_) tape_->EndFrame();
}

void Engine::ResumeSequences(bool endOfFrame) {
  g_inEndOfFrame = endOfFrame;
  seqSnapshot_.clear();
  for (auto& s : sequences_) seqSnapshot_.push_back(s.get());
  for (SequenceState* s : seqSnapshot_) {
    if (s->done || s->dropped || s->running) continue;
    bool due = false;
    switch (s->wait) {
      case WaitKind::GameTime:
        due = !endOfFrame && frame_ > s->waitFrame && gameTime_ >= s->resumeAt;
        break;
      case WaitKind::RealTime:
        due = !endOfFrame && frame_ > s->waitFrame && realTime_ >= s->resumeAt;
        break;
      case WaitKind::NextFrame:
        due = !endOfFrame && frame_ > s->waitFrame;
        break;
      case WaitKind::EndOfFrame:
        due = endOfFrame && (s->resumeAt == 0 || frame_ > s->waitFrame);
        break;
      case WaitKind::None:
        break;
    }
    if (!due) continue;
    if (!endOfFrame && s->lastResumed == frame_) continue;
    Resume(s);
  }
  g_inEndOfFrame = false;
}

void Engine::Resume(SequenceState* s) {
  s->running = true;
  s->lastResumed = frame_;
  s->wait = WaitKind::None;
  s->handle.resume();
  s->running = false;
  if (s->handle.done() || s->dropped) {
    s->handle.destroy();
    s->handle = nullptr;
    s->done = true;
    garbage_ = true;
  }
}

SequenceState* Engine::StartSequenceFor(Component* owner, Task task) {
  Task::Handle h = task.Release();
  if (!h) return nullptr;
  std::unique_ptr<SequenceState> state;
  if (!freeStates_.empty()) {  // a finished sequence's record, reused
    state = std::move(freeStates_.back());
    freeStates_.pop_back();
    *state = SequenceState{};
  } else {
    state = std::make_unique<SequenceState>();
  }
  SequenceState* s = state.get();
  s->handle = h;
  s->owner = owner;
  h.promise().state = s;
  sequences_.push_back(std::move(state));
  // The first step runs now, inside the call that starts it.
  bool wasEnd = g_inEndOfFrame;
  Resume(s);
  g_inEndOfFrame = wasEnd;
  return s;
}

void Engine::DropSequencesOf(Component* owner) {
  for (auto& s : sequences_) {
    if (s->owner != owner || s->done) continue;
    if (s->running) {
      s->dropped = true;  // destroyed when it suspends
    } else {
      s->handle.destroy();
      s->handle = nullptr;
      s->done = true;
      garbage_ = true;
    }
  }
}

GameObject* Engine::NewObject(const std::string& name, Transform* parent) {
  std::unique_ptr<GameObject> o(new GameObject());
  o->name = name;
  o->id_ = nextId_++;
  o->transform_.owner_ = o.get();
  GameObject* raw = o.get();
  objects_.push_back(std::move(o));
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  }
  return raw;
}

void Engine::RegisterComponent(Component* c) {
  c->order_ = nextOrder_++;
  components_.push_back(c);
}

void Engine::RunAwake(Component* c) {
  if (c->destroyed_ || !c->gameObject_->activeInHierarchy()) return;
  if (deferAwake_ > 0) {
    pendingAwake_.push_back(c);
    return;
  }
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (c->enabled_ && !c->destroyed_ && c->gameObject_->activeInHierarchy()) c->DeliverEnabled(true);
}

void Engine::PopDeferAwake() {
  assert(deferAwake_ > 0);
  if (--deferAwake_ > 0) return;
  // Awake for everything built, in creation order; Awake may build more (queued the same way).
  std::vector<Component*> pending;
  pending.swap(pendingAwake_);
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  for (Component* c : pending) RunAwake(c);
}

void Engine::DestroyNow(GameObject* o) {
  if (o->destroyed_) return;
  bool wasActive = o->activeInHierarchy();
  // Children first, so a parent's OnDestroy sees a consistent tree below it. The children at
  // this moment go on a stack kept between calls (each nested call works above this one's part).
  const size_t mark = destroyKids_.size();
  destroyKids_.insert(destroyKids_.end(), o->transform_.children_.begin(), o->transform_.children_.end());
  const size_t end = destroyKids_.size();
  for (size_t i = mark; i < end; ++i) DestroyNow(destroyKids_[i]->owner_);
  destroyKids_.resize(mark);
  for (auto& up : o->components_) {
    Component* c = up.get();
    if (wasActive) c->DeliverEnabled(false);
    DropSequencesOf(c);
  }
  for (auto& up : o->components_) {
    Component* c = up.get();
    if (c->awoken_) c->OnDestroy();
    c->destroyed_ = true;
  }
  o->destroyed_ = true;
  if (o->transform_.parent_) {
    auto& sib = o->transform_.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
    o->transform_.parent_ = nullptr;
  }
  garbage_ = true;
}

void Engine::DestroyLater(GameObject* o, double at) { delayed_.push_back({o, at}); }

void Engine::MarkPersistent(GameObject* o) {
  if (o->parent()) {
    Log::Write("Only a root object can survive scene loads; '" + o->name + "' is not a root.");
    return;
  }
  o->dontDestroyOnLoad_ = true;
}

void Engine::CollectGarbage() {
  garbage_ = false;
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [](const DelayedDestroy& d) { return d.object->destroyed_; }),
                 delayed_.end());
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [](const Component* c) { return c->destroyed_; }),
                    components_.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; }),
                 objects_.end());
  // Finished sequences' records go to the free list, in order otherwise.
  size_t kept = 0;
  for (size_t i = 0; i < sequences_.size(); ++i) {
    if (sequences_[i]->done && !sequences_[i]->running) freeStates_.push_back(std::move(sequences_[i]));
    else if (i != kept) sequences_[kept++] = std::move(sequences_[i]);
    else ++kept;
  }
  sequences_.resize(kept);
}

void Engine::ForEachObject(const std::function<void(GameObject*)>& fn) const {
  for (auto& o : objects_)
    if (!o->destroyed_) fn(o.get());
}

size_t Engine::objectCount() const {
  size_t n = 0;
  for (auto& o : objects_) n += o->destroyed_ ? 0 : 1;
  return n;
}

void Engine::Roots(std::vector<GameObject*>& out) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->parent()) out.push_back(o.get());
}

void Engine::SetApplicationPaused(bool paused) {
  if (tape_ && !tape_->ApplicationPause(paused)) return;
  DeliverApplicationPaused(paused);
}

void Engine::DeliverApplicationPaused(bool paused) {
  snapshot_.assign(components_.begin(), components_.end());
  for (Component* c : snapshot_)
    if (!c->destroyed_ && c->started_ && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

}  // namespace sf
