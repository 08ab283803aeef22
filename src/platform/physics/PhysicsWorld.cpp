// The Box2D world behind the engine's physics phase: fixed steps, transform sync both ways,
// trigger contacts queued inside Step and handed to the components after it.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/SameMath.h"
#include "platform/physics/PhysicsInternal.h"

namespace sf {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Smallest half extent or radius: a zero scale still gives Box2D a valid shape.
constexpr float kMinExtent = 0.001f;

Vector3 Rotate(Vector3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDegToRad;
  float c = same::Cos(r), s = same::Sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

b2BodyType ToBox2D(Rigidbody2D::BodyType t) {
  switch (t) {
    case Rigidbody2D::BodyType::Dynamic: return b2_dynamicBody;
    case Rigidbody2D::BodyType::Kinematic: return b2_kinematicBody;
    case Rigidbody2D::BodyType::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The Rigidbody2D that carries a collider: the nearest one on its object or an ancestor. One
// without a body (disabled) carries nothing, and the collider gets a static body of its own.
Rigidbody2D* FindCarrier(const Collider2D* c) {
  for (const Transform* t = c->transform(); t; t = t->parent())
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>()) return rb->impl()->body ? rb : nullptr;
  return nullptr;
}

// Moves a shape from the collider's object frame into the frame of the carrier's body, through
// the local transforms between them (not through world positions, whose rounding would make a
// moving body's child shapes look changed every step).
void IntoCarrierFrame(ShapeParams& sp, const Transform* t, const Transform* carrier, bool circle) {
  Vector3 origin;
  float degrees = 0;
  for (const Transform* x = t; x && x != carrier; x = x->parent()) {
    Vector3 scaled{origin.x * x->localScale.x, origin.y * x->localScale.y, 0};
    origin = x->localPosition + Rotate(scaled, x->localRotation);
    degrees += x->localRotation;
  }
  Vector3 cs = carrier->lossyScale();
  origin = {origin.x * cs.x, origin.y * cs.y, 0};
  Vector3 c = Rotate({sp.center.x, sp.center.y, 0}, degrees);
  sp.center.Set(origin.x + c.x, origin.y + c.y);
  if (!circle) sp.angle += degrees * kDegToRad;
}

// Unity-style mass: the body weighs `mass` whatever its size; the shapes (sensors included) give
// the distribution, so the inertia is the shapes' at density 1 scaled to that mass.
void ApplyMass(Rigidbody2D* rb) {
  Rigidbody2D::Impl& r = *rb->impl();
  r.massDirty = false;
  r.appliedMass = rb->mass;
  if (r.body->GetType() != b2_dynamicBody) return;
  float mass = std::max(rb->mass, 1e-4f);
  r.body->ResetMassData();
  b2MassData md;
  r.body->GetMassData(&md);
  bool haveShapes = r.body->GetFixtureList() != nullptr && md.mass > 0;
  if (haveShapes) {
    md.I *= mass / md.mass;  // about the body origin; stays above mass * |center|^2
    md.mass = mass;
  } else {
    md.mass = mass;
    md.center.SetZero();
    md.I = mass / 6.0f;  // a unit box
  }
  r.body->SetMassData(&md);
}

}  // namespace

// --- shapes ----------------------------------------------------------------------------------

ShapeParams LocalShape(const Collider2D* c, Vector3 scale) {
  ShapeParams sp;
  sp.center.Set(c->offset.x * scale.x, c->offset.y * scale.y);
  if (auto* circle = dynamic_cast<const CircleCollider2D*>(c)) {
    float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    sp.radius = std::max(std::fabs(circle->radius) * s, kMinExtent);
  } else if (auto* box = dynamic_cast<const BoxCollider2D*>(c)) {
    sp.halfX = std::max(0.5f * std::fabs(box->size.x * scale.x), kMinExtent);
    sp.halfY = std::max(0.5f * std::fabs(box->size.y * scale.y), kMinExtent);
  } else {
    sp.halfX = sp.halfY = kMinExtent;
  }
  return sp;
}

const b2Shape& MakeShape(bool circle, const ShapeParams& p, b2PolygonShape& poly, b2CircleShape& disc) {
  if (circle) {
    disc.m_radius = p.radius;
    disc.m_p = p.center;
    return disc;
  }
  poly.SetAsBox(p.halfX, p.halfY, p.center, p.angle);
  return poly;
}

PhysicsWorld::Impl& World() { return Engine::Get().physics().impl(); }

// --- the world -------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() : world(b2Vec2(0.0f, -9.81f)) {
  world.SetContactListener(this);
  // Nothing sleeps: a sleeping body moved by SetTransform would report no new contacts.
  world.SetAllowSleeping(false);
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) { RecordContact(contact, true); }
void PhysicsWorld::Impl::EndContact(b2Contact* contact) { RecordContact(contact, false); }

void PhysicsWorld::Impl::RecordContact(b2Contact* contact, bool begin) {
  // Outside Step, Box2D ends the contacts of fixtures we destroy; a disabled or destroyed
  // collider gets no exit, so those are not recorded.
  if (!stepping) return;
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (!fa->IsSensor() && !fb->IsSensor()) return;
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  events.push_back({a, b, a->impl()->generation, b->impl()->generation, begin});
}

void PhysicsWorld::Impl::AddBody(Rigidbody2D* rb) {
  Rigidbody2D::Impl& r = *rb->impl();
  if (r.registered) return;
  assert(!world.IsLocked() && "bodies change only outside the physics step");
  const Transform* t = rb->transform();
  Vector3 p = t->position();
  float degrees = t->rotation();
  b2BodyDef def;
  def.type = ToBox2D(rb->bodyType);
  def.position.Set(p.x, p.y);
  def.angle = degrees * kDegToRad;
  def.gravityScale = rb->gravityScale;
  def.allowSleep = false;
  def.linearVelocity = r.velocity;
  def.angularVelocity = r.angularVelocity;
  def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  r.body = world.CreateBody(&def);
  r.objectPos.Set(p.x, p.y);
  r.objectDegrees = degrees;
  r.appliedType = rb->bodyType;
  r.massDirty = true;
  r.registered = true;
  bodies.push_back(rb);
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody2D* rb) {
  Rigidbody2D::Impl& r = *rb->impl();
  if (!r.registered) return;
  assert(!world.IsLocked() && "bodies change only outside the physics step");
  r.velocity = r.body->GetLinearVelocity();
  r.angularVelocity = r.body->GetAngularVelocity();
  // Its colliders fall back to bodies of their own at the next sync.
  std::vector<Collider2D*> carried = r.carried;
  for (Collider2D* c : carried) DropFixture(c);
  world.DestroyBody(r.body);
  r.body = nullptr;
  r.carried.clear();
  r.registered = false;
  bodies.erase(std::remove(bodies.begin(), bodies.end(), rb), bodies.end());
}

void PhysicsWorld::Impl::AddCollider(Collider2D* c) {
  Collider2D::Impl& ci = *c->impl();
  if (ci.registered) return;
  ci.circle = dynamic_cast<const CircleCollider2D*>(c) != nullptr;
  ci.registered = true;
  colliders.push_back(c);  // the fixture comes at the next sync
}

void PhysicsWorld::Impl::RemoveCollider(Collider2D* c) {
  Collider2D::Impl& ci = *c->impl();
  if (!ci.registered) return;
  DropFixture(c);
  ci.registered = false;
  colliders.erase(std::remove(colliders.begin(), colliders.end(), c), colliders.end());
}

void PhysicsWorld::Impl::DropFixture(Collider2D* c) {
  Collider2D::Impl& ci = *c->impl();
  assert(!world.IsLocked() && "colliders change only outside the physics step");
  if (ci.fixture) {
    ci.fixture->GetBody()->DestroyFixture(ci.fixture);
    ci.fixture = nullptr;
    ++ci.generation;
  }
  if (ci.carrier) {
    Rigidbody2D::Impl& r = *ci.carrier->impl();
    r.carried.erase(std::remove(r.carried.begin(), r.carried.end(), c), r.carried.end());
    r.massDirty = true;
    ci.carrier = nullptr;
  }
  if (ci.ownBody) {
    world.DestroyBody(ci.ownBody);
    ci.ownBody = nullptr;
  }
}

void PhysicsWorld::Impl::Sync() {
  assert(!world.IsLocked() && "physics sync runs between steps");

  // 1. Bodies: settings, and the transform wherever code moved the object since the last step.
  for (Rigidbody2D* rb : bodies) {
    Rigidbody2D::Impl& r = *rb->impl();
    if (rb->bodyType != r.appliedType) {
      r.body->SetType(ToBox2D(rb->bodyType));
      r.appliedType = rb->bodyType;
      r.massDirty = true;
    }
    if (r.body->GetGravityScale() != rb->gravityScale) r.body->SetGravityScale(rb->gravityScale);
    if (rb->mass != r.appliedMass) r.massDirty = true;
    const Transform* t = rb->transform();
    Vector3 p = t->position();
    float degrees = t->rotation();
    if (p.x != r.objectPos.x || p.y != r.objectPos.y || degrees != r.objectDegrees) {
      r.body->SetTransform(b2Vec2(p.x, p.y), degrees * kDegToRad);
      r.objectPos.Set(p.x, p.y);
      r.objectDegrees = degrees;
    }
  }

  // 2. Colliders: find the body that carries each, then make, move or reshape its fixture.
  //    Reshaping edits the fixture's shape in place, so a contact in progress goes on (a stair
  //    that pulses under the character is not touched anew).
  reshaped.clear();
  for (Collider2D* c : colliders) {
    Collider2D::Impl& ci = *c->impl();
    Rigidbody2D* carrier = FindCarrier(c);
    if (ci.fixture && ci.carrier != carrier) DropFixture(c);

    const Transform* t = c->transform();
    ShapeParams sp = LocalShape(c, t->lossyScale());
    b2Body* body = nullptr;
    if (carrier) {
      body = carrier->impl()->body;
      if (carrier->gameObject() != c->gameObject()) IntoCarrierFrame(sp, t, carrier->transform(), ci.circle);
    } else {
      Vector3 p = t->position();
      float degrees = t->rotation();
      if (!ci.ownBody) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(p.x, p.y);
        def.angle = degrees * kDegToRad;
        ci.ownBody = world.CreateBody(&def);
      } else if (p.x != ci.ownPos.x || p.y != ci.ownPos.y || degrees != ci.ownDegrees) {
        ci.ownBody->SetTransform(b2Vec2(p.x, p.y), degrees * kDegToRad);
      }
      ci.ownPos.Set(p.x, p.y);
      ci.ownDegrees = degrees;
      body = ci.ownBody;
    }

    if (!ci.fixture) {
      b2PolygonShape poly;
      b2CircleShape disc;
      b2FixtureDef def;
      def.shape = &MakeShape(ci.circle, sp, poly, disc);
      def.density = 1.0f;
      def.isSensor = c->isTrigger;
      def.userData.pointer = reinterpret_cast<uintptr_t>(c);
      ci.fixture = body->CreateFixture(&def);
      ci.shape = sp;
      ci.carrier = carrier;
      if (carrier) {
        carrier->impl()->carried.push_back(c);
        carrier->impl()->massDirty = true;
      }
    } else if (!(sp == ci.shape)) {
      b2Shape* shape = ci.fixture->GetShape();
      if (ci.circle) {
        auto* disc = static_cast<b2CircleShape*>(shape);
        disc->m_radius = sp.radius;
        disc->m_p = sp.center;
      } else {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(sp.halfX, sp.halfY, sp.center, sp.angle);
      }
      ci.shape = sp;
      if (carrier) carrier->impl()->massDirty = true;
      if (std::find(reshaped.begin(), reshaped.end(), body) == reshaped.end()) reshaped.push_back(body);
    }
    if (ci.fixture->IsSensor() != c->isTrigger) ci.fixture->SetSensor(c->isTrigger);
  }

  // 3. Reshaped fixtures need new bounds in the broad phase: setting a body's transform to
  //    itself recomputes them. Then masses follow the shapes.
  for (b2Body* b : reshaped) b->SetTransform(b->GetPosition(), b->GetAngle());
  for (Rigidbody2D* rb : bodies)
    if (rb->impl()->massDirty) ApplyMass(rb);
}

void PhysicsWorld::Impl::StepOnce() {
  Sync();
  for (Rigidbody2D* rb : bodies) {
    Rigidbody2D::Impl& r = *rb->impl();
    r.bodyPos = r.body->GetPosition();
    r.bodyAngle = r.body->GetAngle();
  }

  stepping = true;
  world.Step(kStep, kVelocityIterations, kPositionIterations);
  stepping = false;
  ++steps;

  // Moving bodies write their place back (world position, z kept; rotation in degrees). A body
  // the step left where it was is not written, so code's numbers stay exact.
  for (Rigidbody2D* rb : bodies) {
    Rigidbody2D::Impl& r = *rb->impl();
    if (r.body->GetType() == b2_staticBody) continue;
    b2Vec2 p = r.body->GetPosition();
    float a = r.body->GetAngle();
    if (p.x == r.bodyPos.x && p.y == r.bodyPos.y && a == r.bodyAngle) continue;
    Transform* t = rb->transform();
    if (p.x != r.bodyPos.x || p.y != r.bodyPos.y) t->SetPosition({p.x, p.y, t->position().z});
    if (a != r.bodyAngle) t->SetRotation(a * kRadToDeg);
    Vector3 now = t->position();
    r.objectPos.Set(now.x, now.y);
    r.objectDegrees = t->rotation();
  }

  // Contacts of this step, in the order Box2D found them. A callback may change anything.
  delivering.swap(events);
  events.clear();
  for (const Event& e : delivering) Deliver(e);
  delivering.clear();
}

void PhysicsWorld::Impl::Deliver(const Event& e) {
  // A collider disabled, deactivated or destroyed by an earlier callback of the batch has lost
  // its fixture (or got a new one): its events are dropped.
  auto live = [&e]() {
    const Collider2D::Impl& a = *e.a->impl();
    const Collider2D::Impl& b = *e.b->impl();
    return a.fixture && b.fixture && a.generation == e.generationA && b.generation == e.generationB;
  };
  Collider2D* sides[2][2] = {{e.a, e.b}, {e.b, e.a}};
  for (auto& side : sides) {
    const Collider2D* receiver = side[0];
    Collider2D* other = side[1];
    if (!live()) return;
    // The collider's object hears it, and so does the object of the body carrying it.
    receivers.clear();
    for (auto& up : receiver->gameObject()->components()) receivers.push_back(up.get());
    Rigidbody2D* carrier = receiver->impl()->carrier;
    if (carrier && carrier->gameObject() != receiver->gameObject())
      for (auto& up : carrier->gameObject()->components()) receivers.push_back(up.get());
    for (size_t i = 0; i < receivers.size(); ++i) {
      if (!live()) return;
      Component* c = receivers[i];
      if (!c->isActiveAndEnabled()) continue;
      if (e.begin) c->OnTriggerEnter2D(other);
      else c->OnTriggerExit2D(other);
    }
  }
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

double PhysicsWorld::carry() const { return impl_->accumulator; }
void PhysicsWorld::SetCarry(double seconds) { impl_->accumulator = seconds; }

void PhysicsWorld::Simulate(float dt) {
  Impl& w = *impl_;
  w.accumulator += dt;
  // The small margin keeps float frame times (three 1/60 s frames) from losing a step.
  while (w.accumulator >= kStep - 1e-6) {
    w.accumulator -= kStep;
    w.StepOnce();
  }
  if (w.accumulator < 0) w.accumulator = 0;
}

int PhysicsWorld::steps() const { return impl_->steps; }

void PhysicsWorld::OverlapAt(const Collider2D* collider, Vector3 worldPosition, std::vector<Collider2D*>& out) {
  out.clear();
  if (!collider) return;
  Impl& w = *impl_;
  w.Sync();  // objects made or moved since the last step count too

  const Transform* t = collider->transform();
  bool circle = dynamic_cast<const CircleCollider2D*>(collider) != nullptr;
  ShapeParams sp = LocalShape(collider, t->lossyScale());
  b2PolygonShape poly;
  b2CircleShape disc;
  const b2Shape& shape = MakeShape(circle, sp, poly, disc);
  b2Transform xf(b2Vec2(worldPosition.x, worldPosition.y), b2Rot(t->rotation() * kDegToRad));
  b2AABB box;
  shape.ComputeAABB(&box, xf, 0);

  struct Query : b2QueryCallback {
    explicit Query(std::vector<b2Fixture*>& list) : found(list) { found.clear(); }
    std::vector<b2Fixture*>& found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } query(w.overlapping);
  w.world.QueryAABB(&query, box);

  // The collider's own body moves with it: its fixtures are not "others".
  const b2Body* own = collider->impl()->fixture ? collider->impl()->fixture->GetBody() : nullptr;
  for (b2Fixture* f : query.found) {
    Collider2D* other = ColliderOf(f);
    if (other == collider || f->GetBody() == own) continue;
    if (!b2TestOverlap(&shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) continue;
    if (std::find(out.begin(), out.end(), other) == out.end()) out.push_back(other);
  }
}

}  // namespace sf
