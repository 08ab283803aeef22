#pragma once
// Scene objects, their transforms and components.
#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/FieldWriter.h"
#include "platform/engine/Math.h"
#include "platform/engine/Sequence.h"

namespace sf {

class GameObject;
class Collider2D;

/// Position, z rotation and scale of an object relative to its parent.
class Transform {
 public:
  /// Local position, rotation (degrees about z) and scale, relative to the parent.
  Vector3 localPosition;
  float localRotation = 0;
  Vector3 localScale{1, 1, 1};

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  /// The direct child whose object has this name, or null.
  Transform* Find(std::string_view name) const;

  /// World position, through the whole parent chain.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  /// World rotation in degrees about z.
  float rotation() const;
  void SetRotation(float worldDegrees);
  /// Scale in world space (product of the chain; rotation ignored).
  Vector3 lossyScale() const;
  /// A local point of this object to world space (scale, then rotation, then position, for
  /// this transform and every parent).
  Vector3 TransformPoint(Vector3 local) const;
  /// Inverse of TransformPoint.
  Vector3 InverseTransformPoint(Vector3 world) const;

  /// Moves this transform under `parent` (null: a root). With `worldPositionStays` the world
  /// position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

/// Base of every component. The engine calls the lifecycle functions below; all run on the
/// one main thread.
class Component {
 public:
  virtual ~Component();

  /// Class name, as the automation interface keys the component.
  virtual const char* TypeName() const = 0;

  /// When the object is first active (at creation, or first activation). Look up others here.
  virtual void Awake() {}
  virtual void OnEnable() {}
  /// Once, in frame phase 2, before the component's first Update.
  virtual void Start() {}
  /// Every frame, phase 5, while the component is enabled and its object active.
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// Trigger contacts, delivered after the physics step that began or ended them.
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
  /// The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool /*paused*/) {}
  /// Inspected fields for the automation interface.
  virtual void Inspect(FieldWriter& /*out*/) const {}

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  template <class T> T* GetComponent() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  /// Starts a timed sequence owned by this component; its first step runs before this returns.
  void StartSequence(Task task);
  /// Drops every sequence owned by this component.
  void StopAllSequences();

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  /// The one switch between the two: OnEnable when `on` and not delivered yet, OnDisable when
  /// off and OnEnable was delivered; nothing otherwise.
  void DeliverEnabled(bool on);
  uint64_t order_ = 0;          // creation order
};

/// An object of the scene: a name, a tag, an active flag, a transform, components, children.
/// Made only through the engine (GameObject::Create or Instantiate).
class GameObject {
 public:
  std::string name;
  std::string tag = "Untagged";

  /// Makes an empty active object under `parent` (null: a root of the scene).
  static GameObject* Create(const std::string& name, Transform* parent = nullptr);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Shows or hides the object; OnEnable/OnDisable (and Awake on first activation) run at once,
  /// and sequences owned by components of objects that go inactive are dropped.
  void SetActive(bool active);
  bool destroyed() const { return destroyed_; }

  template <class T, class... Args> T* AddComponent(Args&&... args);
  template <class T> T* GetComponent() const;
  /// The first component of type T on this object or below (depth first).
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// "Parent/Child" path from the root.
  std::string Path() const;
  bool CompareTag(const char* t) const { return tag == t; }
  uint64_t id() const { return id_; }

  /// Active object with this name, or with this path when it contains '/' ("Player Parent/Player").
  static GameObject* Find(std::string_view nameOrPath);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  GameObject() = default;
  void AttachComponent(Component* c);
  void ActivationChanged(bool nowActive);

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool dontDestroyOnLoad_ = false;
  uint64_t id_ = 0;
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from sf::Component");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  components_.push_back(std::move(owned));
  AttachComponent(raw);
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* child : transform_.children())
    child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

/// Finds the component T on the active object of that name or path; null if either is missing.
template <class T>
T* FindComponent(std::string_view nameOrPath) {
  GameObject* go = GameObject::Find(nameOrPath);
  return go ? go->GetComponent<T>() : nullptr;
}

}  // namespace sf
