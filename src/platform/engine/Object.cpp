/*
 * Keeps the scene tree consistent: points move through chains of transforms, and a change of
 * activity travels down a subtree to its components. Each activity change, whether from SetActive
 * or SetParent, ends in ActivationChanged, which wakes components or disables them and drops their
 * sequences. DeliverEnabled pairs OnEnable with OnDisable for that path and for SetEnabled. The
 * engine singleton creates objects, registers components, runs Awake and holds the sequences.
 * World values are not cached; every query walks the parents again.
 */
#include "platform/engine/Object.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SameMath.h"

namespace sf {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Turns x and y about the origin and passes z through, so 90 degrees takes (1, 0) to about (0, 1).
Vector3 Rotate(Vector3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDegToRad;
  float c = same::Cos(r), s = same::Sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// --- Transform -------------------------------------------------------------------------------

Transform* Transform::Find(std::string_view name) const {
  for (Transform* c : children_)
    if (!c->owner_->destroyed() && c->owner_->name == name) return c;
  return nullptr;
}

// With scale 2, rotation 90 and position (5, 0), local (1, 0) becomes (2, 0), then (0, 2), then
// (5, 2), and the parent takes over from there.
Vector3 Transform::TransformPoint(Vector3 p) const {
  const Transform* t = this;
  while (t) {
    p = {p.x * t->localScale.x, p.y * t->localScale.y, p.z * t->localScale.z};
    p = Rotate(p, t->localRotation);
    p += t->localPosition;
    t = t->parent_;
  }
  return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  // Undo the chain from the root down to this transform (the parents' part first; no list, so
  // moving an object allocates nothing).
  if (parent_) p = parent_->InverseTransformPoint(p);
  p = p - localPosition;
  p = Rotate(p, -localRotation);
  // An axis scaled to 0 has lost its coordinate, so it yields 0 instead of a division by zero.
  return {localScale.x != 0 ? p.x / localScale.x : 0, localScale.y != 0 ? p.y / localScale.y : 0,
          localScale.z != 0 ? p.z / localScale.z : 0};
}

Vector3 Transform::position() const {
  // localPosition is already in the parent's space, so the walk starts at the parent; starting
  // here would apply this object's own scale and rotation to it.
  return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world) {
  localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  float r = localRotation;
  for (const Transform* t = parent_; t; t = t->parent_) r += t->localRotation;
  return r;
}

void Transform::SetRotation(float worldDegrees) {
  // Angles simply add along the chain and are not wrapped: world 90 under parents totalling 30
  // stores 60.
  localRotation = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const Transform* t = parent_; t; t = t->parent_)
    s = {s.x * t->localScale.x, s.y * t->localScale.y, s.z * t->localScale.z};
  return s;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    assert(p != this && "SetParent: an object cannot go under its own child");
  // Activity and world values are read before relinking, since all of them depend on the old
  // parent chain.
  bool wasActive = owner_->activeInHierarchy();
  Vector3 pos = position();
  float rot = rotation();
  Vector3 scale = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3{1, 1, 1};
    // World scale 2 under a parent of world scale 4 stores 0.5. A zero parent axis cannot be
    // divided out, so the world value is stored as it is.
    localScale = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                  ps.z != 0 ? scale.z / ps.z : scale.z};
  }
  bool nowActive = owner_->activeInHierarchy();
  if (wasActive != nowActive) owner_->ActivationChanged(nowActive);
}

// --- Component -------------------------------------------------------------------------------

Component::~Component() = default;

Transform* Component::transform() const { return &gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake, or while the object is inactive, only the flag changes.
  if (destroyed_ || !awoken_ || !gameObject_->activeInHierarchy()) return;
  DeliverEnabled(enabled);
}

void Component::DeliverEnabled(bool on) {
  if (enabledCalled_ == on) return;
  // Set before the callback, so a nested call from inside it sees the new state and does not
  // deliver twice.
  enabledCalled_ = on;
  if (on)
    OnEnable();
  else
    OnDisable();
}

void Component::StartSequence(Task task) {
  // Only the object's activity counts here; a disabled component on an active object can still
  // start sequences.
  if (destroyed_ || !gameObject_->activeInHierarchy()) {
    Log::Write("A sequence was not started: its object '" + gameObject_->name + "' is inactive.");
    return;
  }
  Engine::Get().StartSequenceFor(this, std::move(task));
}

void Component::StopAllSequences() { Engine::Get().DropSequencesOf(this); }

// --- GameObject ------------------------------------------------------------------------------

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  return Engine::Get().NewObject(name, parent);
}

GameObject* GameObject::parent() const {
  return transform_.parent_ ? transform_.parent_->owner_ : nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent())
    if (!o->activeSelf_ || o->destroyed_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  // Under an inactive parent the effective activity stays false either way, so only the flag is
  // stored.
  bool parentActive = !parent() || parent()->activeInHierarchy();
  activeSelf_ = active;
  if (parentActive) ActivationChanged(active);
}

// Walks the subtree whose effective activity just changed. Children that are inactive by
// themselves are not affected.
void GameObject::ActivationChanged(bool nowActive) {
  Engine& engine = Engine::Get();
  if (nowActive) {
    // By index, with the size read again each pass: an Awake that adds a component may reallocate
    // components_.
    for (size_t i = 0; i < components_.size(); ++i) {
      engine.RunAwake(components_[i].get());  // queued while a scene or template is being built
    }
  } else {
    for (auto& up : components_) {
      Component* c = up.get();
      c->DeliverEnabled(false);
      engine.DropSequencesOf(c);
    }
  }
  // Copy: a callback may reparent children.
  std::vector<Transform*> kids = transform_.children_;
  for (Transform* child : kids)
    if (child->owner_->activeSelf_ && !child->owner_->destroyed_) child->owner_->ActivationChanged(nowActive);
}

void GameObject::AttachComponent(Component* c) {
  // Set before Awake can run, because transform(), GetComponent and the activity checks go through
  // it. On an inactive object Awake waits for ActivationChanged.
  c->gameObject_ = this;
  Engine::Get().RegisterComponent(c);
  if (activeInHierarchy()) Engine::Get().RunAwake(c);
}

std::string GameObject::Path() const {
  std::string path = name;
  for (const GameObject* p = parent(); p; p = p->parent()) path = p->name + "/" + path;
  return path;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  // No strings or lists are made here: games look objects up by name in their updates.
  struct Query {
    std::string_view name, rest;  // the first part of the path, and what follows its '/'
    bool path = false;
    GameObject* found = nullptr;
  } q;
  const size_t slash = nameOrPath.find('/');
  q.path = slash != std::string_view::npos;
  q.name = nameOrPath.substr(0, slash);
  if (q.path) q.rest = nameOrPath.substr(slash + 1);
  Engine::Get().ForEachObject([&q](GameObject* o) {
    // The first match wins; later objects fall through here.
    if (q.found || o->name != q.name) return;
    if (!q.path) {
      if (o->activeInHierarchy()) q.found = o;
      return;
    }
    // A path: the first part names a root, each further part a direct child.
    if (o->parent()) return;
    GameObject* cur = o;
    std::string_view left = q.rest;
    while (cur) {
      const size_t next = left.find('/');
      // For "A/B/C" the root A is searched for "B", then B for "C". Inactive objects can be
      // stepped through, so activity is checked once at the end.
      Transform* t = cur->transform().Find(left.substr(0, next));
      cur = t ? t->gameObject() : nullptr;
      // Must come before the substr below: npos + 1 wraps to 0 and would search for the last part
      // again.
      if (next == std::string_view::npos) break;
      left = left.substr(next + 1);
    }
    if (cur && cur->activeInHierarchy()) q.found = cur;
  });
  return q.found;
}

}  // namespace sf
