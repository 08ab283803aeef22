#pragma once
// 2D physics: rigid bodies, box and circle colliders, trigger contacts. Box2D lives behind this
// header (only physics/*.cpp include it).
#include <memory>
#include <vector>

#include "platform/engine/Object.h"

namespace sf {

class Collider2D;
class Rigidbody2D;

enum class ForceMode2D { Force, Impulse };

/// A body that the physics moves. Objects with a collider and no Rigidbody2D are static.
/// The body never sleeps: a sleeping body whose transform is set reports no new contacts.
class Rigidbody2D : public Component {
 public:
  const char* TypeName() const override { return "Rigidbody2D"; }
  enum class BodyType { Dynamic, Kinematic, Static };
  BodyType bodyType = BodyType::Dynamic;
  /// Multiplies the world's gravity (0, -9.81) for this body.
  float gravityScale = 1;
  /// Kilograms. The inertia comes from the colliders' shapes, scaled to this mass.
  float mass = 1;

  Rigidbody2D();

  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  /// Degrees per second.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  /// Degrees about z (the object's world rotation).
  float rotation() const;
  /// Adds a torque; Force acts over the following steps' time, Impulse at once.
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Inspect(FieldWriter& out) const override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }
  ~Rigidbody2D() override;

 private:
  std::unique_ptr<Impl> impl_;
};

/// Base of the colliders. Its size follows the object's world scale, rebuilt when that changes.
class Collider2D : public Component {
 public:
  /// A trigger reports contacts and does not push.
  bool isTrigger = false;
  Vector2 offset;

  Collider2D();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Collider2D() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  std::unique_ptr<Impl> impl_;
};

/// A box of `size` in the object's local units (1 x 1 by default: the object's scale).
class BoxCollider2D : public Collider2D {
 public:
  const char* TypeName() const override { return "BoxCollider2D"; }
  Vector2 size{1, 1};
  void Inspect(FieldWriter& out) const override;
};

/// A circle of `radius` in the object's local units (scaled by the larger of x and y scale).
class CircleCollider2D : public Collider2D {
 public:
  const char* TypeName() const override { return "CircleCollider2D"; }
  float radius = 0.5f;
  void Inspect(FieldWriter& out) const override;
};

/// The world: fixed 0.02 s steps of the game time it is given; contact begin/end events are
/// recorded during a step and delivered to the components of both objects after it.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  static constexpr float kStep = 0.02f;

  /// Runs as many fixed steps as `dt` (plus what was left over) covers, delivering contacts.
  void Simulate(float dt);
  /// Number of fixed steps taken so far.
  int steps() const;
  /// Game time given and not yet stepped (under one step); a replay starts from the recorded one.
  double carry() const;
  void SetCarry(double seconds);

  /// Colliders (enabled, on active objects) that the given collider would overlap if its object
  /// stood at `worldPosition` now. Used to know whether a step lands on a stair before the next
  /// physics step tells. `out` is cleared first; the collider's own body is not counted.
  void OverlapAt(const Collider2D* collider, Vector3 worldPosition, std::vector<Collider2D*>& out);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf
