#pragma once
// Small visual effects: a burst of particles and text or sprites that float up and fade.
// They only change looks; neither touches the shared random generator that game rules use.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace sf {

class Label;
class SpriteRenderer;

/// A one-shot burst of particles from the object's world position, emitted on Start and
/// simulated in Update (game time). The renderer draws each live particle as a tinted sprite
/// (or a small round box when `sprite` is empty) that fades out over its life.
class ParticleBurst : public Component {
 public:
  const char* TypeName() const override { return "ParticleBurst"; }

  struct Particle {
    Vector2 position;   // world units
    Vector2 velocity;   // world units per second
    float age = 0;      // seconds
    float life = 1;     // seconds
    float angle = 0;    // degrees
    float spin = 0;     // degrees per second
  };

  /// Particles emitted at Start.
  int count = 12;
  /// Initial speed range, world units per second.
  float speedMin = 2, speedMax = 5;
  /// Life of a particle in seconds; each gets 70..100 % of it.
  float lifetime = 0.6f;
  /// Downward acceleration, world units per second squared (0: none).
  float gravity = 6;
  /// Edge length of a particle at birth and at death, world units.
  float startSize = 0.25f, endSize = 0.05f;
  Color color = Color::White();
  /// Sprite name (assets/sprites/<name>.png); empty: a small round box.
  std::string sprite;
  /// Direction of the burst in degrees (90: up) and the full width of its cone in degrees
  /// (360: every direction).
  float direction = 90;
  float spread = 360;
  /// Draw order among the world's sprites (higher on top).
  int sortingOrder = 10;
  /// Destroys the object once every particle has died.
  bool destroyWhenDone = true;

  void Start() override;
  void Update() override;
  void Inspect(FieldWriter& out) const override;

  /// Emits `count` new particles now (Start calls it once).
  void Emit();
  /// Live particles, for the renderer.
  const std::vector<Particle>& particles() const { return particles_; }
  /// Size and colour of a particle at its age.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;
  bool done() const { return emitted_ && particles_.empty(); }

 private:
  float Next01();
  std::vector<Particle> particles_;
  uint32_t rng_ = 0;
  bool emitted_ = false;
};

/// Moves its object up by `riseSpeed` world units per second and fades every Label and
/// SpriteRenderer on it and below (from the alpha they have to 0) over `lifetime` seconds of
/// game time. Used for the floating texts of scores and pick-ups. Widgets added or removed
/// below it while it runs are fine: it looks them up every frame.
class FloatUp : public Component {
 public:
  const char* TypeName() const override { return "FloatUp"; }
  float riseSpeed = 1.5f;
  float lifetime = 1.0f;
  /// Destroys the object when the lifetime is over.
  bool destroyWhenDone = true;

  void Start() override;
  void Update() override;
  void Inspect(FieldWriter& out) const override;
  /// 0 at Start, 1 when the lifetime is over.
  float progress() const { return lifetime > 0 ? age_ / lifetime : 1; }

 private:
  void Fade(float ratio);
  std::vector<Label*> labels_;            // reused every frame
  std::vector<SpriteRenderer*> sprites_;
  float age_ = 0;
};

}  // namespace sf
