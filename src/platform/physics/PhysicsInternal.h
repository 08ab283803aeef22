#pragma once
// What the physics files share: the Box2D side of the world, bodies and colliders. Only
// src/platform/physics/*.cpp include this header.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace sf {

/// A collider's shape in the frame of the body that carries it. Compared exactly: the same
/// transforms give the same numbers, so a shape is rebuilt only when something really changed.
struct ShapeParams {
  b2Vec2 center{0, 0};
  float angle = 0;                // radians, boxes only
  float halfX = 0, halfY = 0;     // boxes
  float radius = 0;               // circles
  bool operator==(const ShapeParams& o) const {
    return center.x == o.center.x && center.y == o.center.y && angle == o.angle && halfX == o.halfX &&
           halfY == o.halfY && radius == o.radius;
  }
};

struct Collider2D::Impl {
  Collider2D* self = nullptr;
  bool circle = false;
  bool registered = false;
  b2Fixture* fixture = nullptr;
  /// The static body made for a collider that no Rigidbody2D carries.
  b2Body* ownBody = nullptr;
  /// The Rigidbody2D whose body holds the fixture (null with an own body).
  Rigidbody2D* carrier = nullptr;
  ShapeParams shape;
  /// Bumped whenever the fixture goes, so queued contacts of an old fixture are dropped.
  uint32_t generation = 0;
  /// The object's world transform the own body was given last.
  b2Vec2 ownPos{0, 0};
  float ownDegrees = 0;
};

struct Rigidbody2D::Impl {
  Rigidbody2D* self = nullptr;
  bool registered = false;
  b2Body* body = nullptr;
  std::vector<Collider2D*> carried;
  /// The object's world position and rotation as the body last had them: a difference before a
  /// step means code moved the object.
  b2Vec2 objectPos{0, 0};
  float objectDegrees = 0;
  /// The body's own transform after the last sync, to see whether a step moved it.
  b2Vec2 bodyPos{0, 0};
  float bodyAngle = 0;
  bool massDirty = true;
  float appliedMass = 0;
  BodyType appliedType = BodyType::Dynamic;
  /// Kept while there is no body (the component is disabled or its object inactive).
  b2Vec2 velocity{0, 0};
  float angularVelocity = 0;  // radians per second
};

struct PhysicsWorld::Impl : b2ContactListener {
  Impl();

  b2World world;
  std::vector<Collider2D*> colliders;   // enabled, on active objects; in enabling order
  std::vector<Rigidbody2D*> bodies;
  double accumulator = 0;
  int steps = 0;
  bool stepping = false;

  struct Event {
    Collider2D* a;
    Collider2D* b;
    uint32_t generationA, generationB;
    bool begin;
  };
  std::vector<Event> events;       // recorded inside Step
  std::vector<Event> delivering;   // the batch being handed out
  std::vector<Component*> receivers;
  // Scratch lists kept between calls, so that a step or an overlap query allocates nothing.
  std::vector<b2Body*> reshaped;
  std::vector<b2Fixture*> overlapping;

  // b2ContactListener: called inside Step with the world locked; only records.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void RecordContact(b2Contact* contact, bool begin);

  /// Brings Box2D up to date with the objects: bodies follow transforms that code changed,
  /// colliders get, move or reshape their fixtures. Never called inside Step.
  void Sync();
  void StepOnce();
  void Deliver(const Event& e);

  void AddBody(Rigidbody2D* rb);
  void RemoveBody(Rigidbody2D* rb);
  void AddCollider(Collider2D* c);
  void RemoveCollider(Collider2D* c);
  /// Destroys the collider's fixture (and own body); it keeps its place in `colliders`.
  void DropFixture(Collider2D* c);
};

/// The world of the live engine.
PhysicsWorld::Impl& World();

/// The collider's shape in its own object's frame (offset and size scaled by the world scale).
ShapeParams LocalShape(const Collider2D* c, Vector3 lossyScale);
/// Fills a Box2D shape from the parameters; returns it as a b2Shape.
const b2Shape& MakeShape(bool circle, const ShapeParams& p, b2PolygonShape& poly, b2CircleShape& disc);

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

}  // namespace sf
