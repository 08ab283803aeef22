// Placeholder until the Box2D world lands: no bodies, no contacts.
#include "platform/physics/PhysicsWorld.h"

namespace sf {
struct Rigidbody2D::Impl {};
struct Collider2D::Impl {};
struct PhysicsWorld::Impl { int steps = 0; float acc = 0; };

Vector2 Rigidbody2D::velocity() const { return {}; }
void Rigidbody2D::SetVelocity(Vector2) {}
float Rigidbody2D::angularVelocity() const { return 0; }
void Rigidbody2D::SetAngularVelocity(float) {}
float Rigidbody2D::rotation() const { return transform()->rotation(); }
void Rigidbody2D::AddTorque(float, ForceMode2D) {}
void Rigidbody2D::OnEnable() {}
void Rigidbody2D::OnDisable() {}
void Rigidbody2D::OnDestroy() {}
void Rigidbody2D::Inspect(Inspector&) const {}
Rigidbody2D::~Rigidbody2D() = default;
void Collider2D::OnEnable() {}
void Collider2D::OnDisable() {}
void Collider2D::OnDestroy() {}
Collider2D::~Collider2D() = default;
void BoxCollider2D::Inspect(Inspector&) const {}
void CircleCollider2D::Inspect(Inspector&) const {}
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Simulate(float dt) {
  impl_->acc += dt;
  while (impl_->acc >= kStep) { impl_->acc -= kStep; ++impl_->steps; }
}
int PhysicsWorld::steps() const { return impl_->steps; }
void PhysicsWorld::OverlapAt(const Collider2D*, Vector3, std::vector<Collider2D*>&) {}
}  // namespace sf
