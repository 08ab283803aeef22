#pragma once
// The engine: objects, scenes and the frame. One instance at a time (tests make a fresh one).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

namespace sf {

class PhysicsWorld;
class UISystem;

/// A template: builds an object tree (in the current scene) and returns its root.
using Prefab = std::function<GameObject*()>;

/// Makes a copy of `prefab` at a world position with no rotation; under `parent` when given,
/// keeping that world position. Awake runs for the whole new tree once it is built.
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Transform* parent = nullptr);
/// Removes the object and its children now (OnDisable, OnDestroy, sequences dropped; look-ups no
/// longer find it); the memory goes at the end of the frame.
void Destroy(GameObject* object);
/// Removes the object once `seconds` of game time have passed (end of that frame).
void Destroy(GameObject* object, float seconds);
/// Keeps the root object (and its children) through scene loads.
void DontDestroyOnLoad(GameObject* object);

/// Builds a scene's objects. Objects made inside get their Awake calls after the builder returns.
using SceneBuilder = std::function<void()>;

/// What a frame takes from outside the game: its two deltas, the input the UI handles in it,
/// and the application going to the background and back. A recorder watches it; a replay
/// feeds the recorded ones in and keeps the devices' out.
class FrameTape {
 public:
  virtual ~FrameTape() = default;
  /// Before phase 1; may replace the deltas.
  virtual void BeginFrame(float& dt, float& realDt) = 0;
  /// Phase 4, before the UI handles its queue; may read or replace the queue.
  virtual void Input(UISystem& ui) = 0;
  /// After phase 9.
  virtual void EndFrame() = 0;
  /// The application goes to the background (true) or comes back, from the devices or a
  /// command. False keeps it from the game (a replay plays the recorded ones).
  virtual bool ApplicationPause(bool paused) = 0;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The live engine; asserts there is one.
  static Engine& Get();
  static bool Exists();

  // --- scenes -----------------------------------------------------------------------------
  /// Registers a scene; build indices follow registration order (the first is the start scene).
  void RegisterScene(const std::string& name, SceneBuilder builder);
  /// Asks for a load; it happens at the start of the next frame (phase 1).
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  /// Loads now: between frames only (start-up and tests); inside a frame it asserts, as the
  /// frame's objects would go from under it (LoadScene loads at the next frame's start).
  void LoadSceneNow(int buildIndex);
  /// The registered scenes' names, in build order.
  std::vector<std::string> SceneNames() const;
  int activeSceneIndex() const { return activeScene_; }
  /// A load asked for that has not happened yet.
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  std::string activeSceneName() const;
  int SceneIndexOf(const std::string& name) const;

  // --- the frame --------------------------------------------------------------------------
  /// Runs one frame with these game and real deltas (seconds). See Engine.cpp for the phases.
  void Frame(float dt, float realDt);
  /// Called in phase 7.
  std::function<void()> onRender;

  // --- objects ----------------------------------------------------------------------------
  /// Every live (not destroyed) object, in creation order.
  void ForEachObject(const std::function<void(GameObject*)>& fn) const;
  size_t objectCount() const;
  /// Root objects in creation order (persistent ones included).
  void Roots(std::vector<GameObject*>& out) const;

  /// The application went to the background or came back: OnApplicationPause everywhere
  /// (unless the tape keeps it out).
  void SetApplicationPaused(bool paused);
  /// The same, past the tape: a replay playing a recorded one.
  void DeliverApplicationPaused(bool paused);
  /// Watches or feeds every frame from now on; null: none. Not owned.
  void SetTape(FrameTape* tape) { tape_ = tape; }
  FrameTape* tape() const { return tape_; }
  /// True from the start of a frame to its end (a scene built in phase 1 is built inside one).
  bool insideFrame() const { return insideFrame_; }
  /// Sets both clocks (a replay starts from the recorded run's).
  void SetClocks(double gameTime, double realTime) {
    gameTime_ = gameTime;
    realTime_ = realTime;
  }

  PhysicsWorld& physics() { return *physics_; }
  UISystem& ui() { return *ui_; }

  // Internal: used by the object model and sequences.
  GameObject* NewObject(const std::string& name, Transform* parent);
  void RegisterComponent(Component* c);
  void DestroyNow(GameObject* object);
  void DestroyLater(GameObject* object, double atGameTime);
  void MarkPersistent(GameObject* object);
  SequenceState* StartSequenceFor(Component* owner, Task task);
  void DropSequencesOf(Component* owner);
  void RunAwake(Component* c);
  void PushDeferAwake() { ++deferAwake_; }
  void PopDeferAwake();
  float deltaTime() const { return dt_; }
  float unscaledDeltaTime() const { return realDt_; }
  double gameTime() const { return gameTime_; }
  double realTime() const { return realTime_; }
  uint64_t frame() const { return frame_; }

 private:
  void DoSceneLoad(int index);
  void ResumeSequences(bool endOfFrame);
  void Resume(SequenceState* s);
  void CollectGarbage();

  struct SceneEntry { std::string name; SceneBuilder build; };
  std::vector<SceneEntry> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;      // creation order
  std::vector<Component*> snapshot_;        // reused every phase, so a frame allocates nothing
  std::vector<Component*> pendingAwake_;
  int deferAwake_ = 0;
  struct DelayedDestroy { GameObject* object; double at; };
  std::vector<DelayedDestroy> delayed_;
  bool garbage_ = false;

  std::vector<std::unique_ptr<SequenceState>> sequences_;
  std::vector<std::unique_ptr<SequenceState>> freeStates_;  // finished ones, for reuse
  std::vector<Transform*> destroyKids_;  // DestroyNow's children to visit, nested calls above
  std::vector<SequenceState*> seqSnapshot_;

  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<UISystem> ui_;

  FrameTape* tape_ = nullptr;
  bool insideFrame_ = false;
  float dt_ = 0, realDt_ = 0;
  double gameTime_ = 0, realTime_ = 0;
  uint64_t frame_ = 0;
  uint64_t nextId_ = 1;
  uint64_t nextOrder_ = 1;
};

}  // namespace sf
