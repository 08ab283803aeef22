// Rigidbody2D and the colliders: their Box2D objects come and go with OnEnable/OnDisable; the
// world's sync (before each step) does the rest.
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsInternal.h"

namespace sf {
namespace {

const char* BodyTypeName(Rigidbody2D::BodyType t) {
  switch (t) {
    case Rigidbody2D::BodyType::Dynamic: return "Dynamic";
    case Rigidbody2D::BodyType::Kinematic: return "Kinematic";
    case Rigidbody2D::BodyType::Static: return "Static";
  }
  return "Dynamic";
}

}  // namespace

// --- Rigidbody2D -----------------------------------------------------------------------------

Rigidbody2D::Rigidbody2D() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Rigidbody2D::~Rigidbody2D() {
  if (impl_->registered && Engine::Exists()) World().RemoveBody(this);
}

void Rigidbody2D::OnEnable() { World().AddBody(this); }
void Rigidbody2D::OnDisable() { World().RemoveBody(this); }
void Rigidbody2D::OnDestroy() { World().RemoveBody(this); }

Vector2 Rigidbody2D::velocity() const {
  b2Vec2 v = impl_->body ? impl_->body->GetLinearVelocity() : impl_->velocity;
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
  if (impl_->body) impl_->body->SetLinearVelocity(b2Vec2(v.x, v.y));
  else impl_->velocity.Set(v.x, v.y);
}

float Rigidbody2D::angularVelocity() const {
  return (impl_->body ? impl_->body->GetAngularVelocity() : impl_->angularVelocity) * kRadToDeg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  float radians = degreesPerSecond * kDegToRad;
  if (impl_->body) impl_->body->SetAngularVelocity(radians);
  else impl_->angularVelocity = radians;
}

float Rigidbody2D::rotation() const {
  return impl_->body ? impl_->body->GetAngle() * kRadToDeg : transform()->rotation();
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  // A body that is not simulated (disabled, inactive object) takes no force.
  if (!impl_->body) return;
  if (mode == ForceMode2D::Force) {
    impl_->body->ApplyTorque(torque, true);  // over the next step; Box2D clears it after
    return;
  }
  // An impulse uses the inertia at once: give a fresh body its colliders and mass first.
  if (impl_->massDirty) World().Sync();
  impl_->body->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::Inspect(FieldWriter& out) const {
  out.Field("bodyType", BodyTypeName(bodyType));
  out.Field("velocity", velocity());
  out.Field("angularVelocity", angularVelocity());
  out.Field("gravityScale", gravityScale);
  out.Field("rotation", rotation());
  out.Field("mass", mass);
}

// --- colliders -------------------------------------------------------------------------------

Collider2D::Collider2D() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Collider2D::~Collider2D() {
  if (impl_->registered && Engine::Exists()) World().RemoveCollider(this);
}

void Collider2D::OnEnable() { World().AddCollider(this); }
// No exit callbacks: a collider that goes simply stops touching.
void Collider2D::OnDisable() { World().RemoveCollider(this); }
void Collider2D::OnDestroy() { World().RemoveCollider(this); }

void BoxCollider2D::Inspect(FieldWriter& out) const {
  out.Field("isTrigger", isTrigger);
  out.Field("size", size);
  out.Field("offset", offset);
}

void CircleCollider2D::Inspect(FieldWriter& out) const {
  out.Field("isTrigger", isTrigger);
  out.Field("radius", radius);
  out.Field("offset", offset);
}

}  // namespace sf
