/*
 * Simulates two short-lived effects on game time. A burst seeds its own generator, fills a vector
 * with particles at the object's position, then ages, moves and removes them each update; size and
 * colour are worked out from age when asked for, not stored. The floating effect raises its object
 * and multiplies the alpha of the labels and sprites it finds by a ratio per frame. Both can
 * destroy their object once finished.
 */
#include "platform/render/Effects.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/SameMath.h"
#include "platform/render/Render.h"
#include "platform/ui/Widgets.h"

namespace sf {
namespace {
// Each burst seeds its own generator from this counter, so looks never consume the draws of the
// shared generator and a run stays reproducible.
uint32_t g_burstCounter = 0;

// Zero is replaced by 1 because xorshift can never leave a zero state, and because a zero rng_
// means "not seeded yet".
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x ? x : 1;
}

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}  // namespace

// --- ParticleBurst -----------------------------------------------------------------------------

float ParticleBurst::Next01() {
  // xorshift32: tiny, and the same on every toolchain.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is never
  // returned.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleBurst::Start() {
  if (!rng_) rng_ = Mix(++g_burstCounter * 0x9E3779B9U);
  Emit();
}

void ParticleBurst::Emit() {
  if (!rng_) rng_ = Mix(++g_burstCounter * 0x9E3779B9U);
  emitted_ = true;
  int n = std::max(0, count);
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  Vector2 origin = transform()->position().xy();
  for (int i = 0; i < n; ++i) {
    Particle p;
    // With direction 90 and spread 60 the angles run from 60 up to just under 120 degrees.
    float angle = (direction + (Next01() - 0.5f) * spread) * kDegToRad;
    float speed = speedMin + (speedMax - speedMin) * Next01();
    p.position = origin;
    p.velocity = {same::Cos(angle) * speed, same::Sin(angle) * speed};
    // The floor keeps life above zero, since SizeOf and ColorOf divide by it.
    p.life = std::max(0.01f, lifetime * (0.7f + 0.3f * Next01()));
    p.angle = Next01() * 360.0f;
    p.spin = (Next01() - 0.5f) * 720.0f;
    particles_.push_back(p);
  }
}

void ParticleBurst::Update() {
  float dt = Time::deltaTime();
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last particle fills the gap and i stays put, so the moved one is still updated this
      // frame. Particle order is not kept.
      particles_[i] = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity.y -= gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.angle += p.spin * dt;
    ++i;
  }
  // done() needs an emission first, so a burst with count 0 still ends, but one that never emitted
  // does not.
  if (destroyWhenDone && done()) Destroy(gameObject());
}

float ParticleBurst::SizeOf(const Particle& p) const {
  float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  return startSize + (endSize - startSize) * t;
}

Color ParticleBurst::ColorOf(const Particle& p) const {
  float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  Color c = color;
  c.a *= 1.0f - t;
  return c;
}

void ParticleBurst::Inspect(FieldWriter& out) const {
  out.Field("count", count);
  out.Field("alive", static_cast<int>(particles_.size()));
  out.Field("color", color);
  out.Field("sprite", sprite);
}

// --- FloatUp -----------------------------------------------------------------------------------

void FloatUp::Start() {
  age_ = 0;
  labels_.reserve(4);
  sprites_.reserve(4);
}

void FloatUp::Fade(float ratio) {
  // Scales the alpha each widget has now, so a colour set by the game after the start (or a
  // label added below) still fades along with the rest.
  labels_.clear();
  sprites_.clear();
  gameObject()->GetComponentsInChildren<Label>(labels_, true);
  gameObject()->GetComponentsInChildren<SpriteRenderer>(sprites_, true);
  for (Label* l : labels_) l->color.a *= ratio;
  for (SpriteRenderer* s : sprites_) s->color.a *= ratio;
}

void FloatUp::Update() {
  float dt = Time::deltaTime();
  Transform* t = transform();
  Vector3 p = t->position();
  p.y += riseSpeed * dt;
  t->SetPosition(p);

  // The ratio is remaining alpha after over before: going from progress 0.5 to 0.75 gives 0.25 /
  // 0.5, so an alpha of 0.4 becomes 0.2. A lifetime of 0 or less counts as finished at once.
  float before = std::clamp(progress(), 0.0f, 1.0f);
  age_ += dt;
  float after = std::clamp(progress(), 0.0f, 1.0f);
  if (after >= 1.0f)
    Fade(0.0f);
  else if (before < 1.0f)
    Fade((1.0f - after) / (1.0f - before));

  if (after >= 1.0f && destroyWhenDone) Destroy(gameObject());
}

void FloatUp::Inspect(FieldWriter& out) const {
  out.Field("riseSpeed", riseSpeed);
  out.Field("lifetime", lifetime);
  out.Field("progress", std::clamp(progress(), 0.0f, 1.0f));
}

}  // namespace sf
