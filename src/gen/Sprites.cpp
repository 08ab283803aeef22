// The drawing behind src/gen/Sprites.h. Everything is drawn into a float RGBA canvas
// (premultiplied alpha) from signed-distance shapes: a shape is a function that returns, for a
// point, its distance to the shape's edge (negative inside). The distance gives anti-aliased
// coverage for free, grows outlines by subtraction, cuts holes by max(a, -b) and makes soft
// shadows by a wide coverage ramp.
//
// The style: flat bright fills, thick dark outlines (about 4% of the sprite's size), a soft
// white highlight on the upper left. FX and UI sprites are plain white so the game can tint them.
// Output is deterministic (no randomness, no clock; the sines go through GenMath.h).
#include "Sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GenMath.h"

namespace sfgen {
namespace {


constexpr float kPi = 3.14159265358979f;

inline float Sinf(float a) { return static_cast<float>(Sin(a)); }
inline float Cosf(float a) { return static_cast<float>(Cos(a)); }

// ---------------------------------------------------------------------------
// Small vector maths
// ---------------------------------------------------------------------------

struct V2 {
  float x = 0.f, y = 0.f;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 norm(V2 a) {
  const float l = len(a);
  return l > 0.f ? a * (1.f / l) : V2{1.f, 0.f};
}
inline V2 perp(V2 a) { return {-a.y, a.x}; }
inline V2 rot(V2 a, float ang) {
  const float c = Cosf(ang), s = Sinf(ang);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Angles are measured on screen: y grows downwards, so +90 degrees points down.
inline V2 polar(float ang, float r = 1.f) { return {Cosf(ang) * r, Sinf(ang) * r}; }
inline float deg(float d) { return d * kPi / 180.f; }
inline float clampf(float x, float lo, float hi) { return std::min(hi, std::max(lo, x)); }
inline float smoothstep(float e0, float e1, float x) {
  const float t = clampf((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// ---------------------------------------------------------------------------
// Colours (straight alpha)
// ---------------------------------------------------------------------------

struct Col {
  float r = 0.f, g = 0.f, b = 0.f, a = 1.f;
};
constexpr Col hex(uint32_t v, float a = 1.f) {
  return {float((v >> 16) & 255u) / 255.f, float((v >> 8) & 255u) / 255.f, float(v & 255u) / 255.f, a};
}
inline Col mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Col fade(Col c, float a) {
  c.a *= a;
  return c;
}

constexpr Col kInk = hex(0x2b2140);    // the outline colour of every coloured sprite
constexpr Col kWhite = hex(0xffffff);
constexpr float kOutline = 0.08f;      // outline width in the [-1, 1] unit square (4% of the size)

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

struct Canvas {
  int w, h;
  std::vector<float> px;  // premultiplied RGBA

  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4u, 0.f) {}

  float* at(int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4u]; }
  const float* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4u]; }

  // Source-over blend of colour c with the given coverage.
  void over(int x, int y, Col c, float cov) {
    const float a = clampf(c.a * cov, 0.f, 1.f);
    if (a <= 0.f) return;
    float* d = at(x, y);
    const float k = 1.f - a;
    d[0] = c.r * a + d[0] * k;
    d[1] = c.g * a + d[1] * k;
    d[2] = c.b * a + d[2] * k;
    d[3] = a + d[3] * k;
  }

  // Moves every colour towards white by t, keeping the alpha (a paler picture).
  void pale(float t) {
    for (size_t i = 0; i < px.size(); i += 4)
      for (int ch = 0; ch < 3; ++ch) px[i + size_t(ch)] += (px[i + 3] - px[i + size_t(ch)]) * t;
  }

  // Puts another canvas of the same size on top, at the given opacity.
  void composite(const Canvas& src, float opacity) {
    for (size_t i = 0; i < px.size(); i += 4) {
      const float a = src.px[i + 3] * opacity;
      if (a <= 0.f) continue;
      const float k = 1.f - a;
      for (int ch = 0; ch < 3; ++ch) px[i + size_t(ch)] = src.px[i + size_t(ch)] * opacity + px[i + size_t(ch)] * k;
      px[i + 3] = a + px[i + 3] * k;
    }
  }
};

// A view maps drawing units to canvas pixels: pixel = o + unit * s (x mirrored when fx = -1).
// Sprites are drawn in their own units; a view placed inside another draws one sprite inside
// another (the character inside the how-to picture, an icon inside a badge).
struct View {
  V2 o;
  float s = 1.f;
  float fx = 1.f;

  V2 unit(float X, float Y) const { return {(X - o.x) / s * fx, (Y - o.y) / s}; }
  View at(V2 u, float k, bool mirror = false) const {
    return {{o.x + u.x * s * fx, o.y + u.y * s}, s * k, mirror ? -fx : fx};
  }
};

// The [-1, 1] unit square of a square canvas.
View unitView(const Canvas& c) { return {{c.w * 0.5f, c.h * 0.5f}, c.w * 0.5f}; }

// Fills the inside of a shape. With soft = 0 the edge is anti-aliased over one pixel; with
// soft > 0 coverage ramps from 1 at distance -soft to 0 at +soft (a blurred shape).
// The canvas is walked in 8x8 tiles; a tile whose centre lies farther from the shape than
// its half diagonal is skipped, which keeps big canvases with many small shapes fast.
template <class Sdf, class Paint>
void fill(Canvas& c, const View& v, const Sdf& sdf, const Paint& paint, float soft = 0.f) {
  constexpr int kTile = 8;
  const float pixel = 1.f / v.s;
  const float reach = (soft > 0.f ? soft : 0.5f * pixel) + pixel;
  const float halfDiag = kTile * 0.7072f * pixel * 1.3f;  // margin for the approximate shapes
  for (int ty = 0; ty < c.h; ty += kTile) {
    const int y1 = std::min(ty + kTile, c.h);
    for (int tx = 0; tx < c.w; tx += kTile) {
      const int x1 = std::min(tx + kTile, c.w);
      if (sdf(v.unit((tx + x1) * 0.5f, (ty + y1) * 0.5f)) > halfDiag + reach) continue;
      for (int y = ty; y < y1; ++y) {
        for (int x = tx; x < x1; ++x) {
          const V2 p = v.unit(x + 0.5f, y + 0.5f);
          const float d = sdf(p);
          const float cov = soft > 0.f ? 1.f - smoothstep(-soft, soft, d) : clampf(0.5f - d * v.s, 0.f, 1.f);
          if (cov > 0.f) c.over(x, y, paint(p), cov);
        }
      }
    }
  }
}

// Keeps only what lies inside the shape (anti-aliased): crops a finished picture.
template <class Sdf>
void clipTo(Canvas& c, const View& v, const Sdf& sdf) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float cov = clampf(0.5f - sdf(v.unit(x + 0.5f, y + 0.5f)) * v.s, 0.f, 1.f);
      float* p = c.at(x, y);
      for (int ch = 0; ch < 4; ++ch) p[ch] *= cov;
    }
}

// A shape with the dark outline around it: the outline is the shape grown by ow.
template <class Sdf, class Paint>
void inked(Canvas& c, const View& v, const Sdf& sdf, const Paint& paint, float ow = kOutline, Col ink = kInk) {
  fill(c, v, [&](V2 p) { return sdf(p) - ow; }, [ink](V2) { return ink; });
  fill(c, v, sdf, paint);
}

// ---------------------------------------------------------------------------
// Paints
// ---------------------------------------------------------------------------

auto solid(Col c) {
  return [c](V2) { return c; };
}
// Linear gradient from a (at y0) to b (at y1).
auto vgrad(Col a, Col b, float y0, float y1) {
  return [=](V2 p) { return mix(a, b, clampf((p.y - y0) / (y1 - y0), 0.f, 1.f)); };
}

// ---------------------------------------------------------------------------
// Signed-distance shapes
// ---------------------------------------------------------------------------

float sdCircle(V2 p, V2 c, float r) { return len(p - c) - r; }

float sdRing(V2 p, V2 c, float r, float halfThick) { return std::fabs(len(p - c) - r) - halfThick; }

// Rounded box: centre, half size, corner radius.
float sdBox(V2 p, V2 c, V2 half, float r) {
  const V2 q = {std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
  const V2 m = {std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return len(m) + std::min(std::max(q.x, q.y), 0.f) - r;
}

// Capsule (a line from a to b with round caps), radius r.
float sdSeg(V2 p, V2 a, V2 b, float r) {
  const V2 pa = p - a, ba = b - a;
  const float h = clampf(dot(pa, ba) / dot(ba, ba), 0.f, 1.f);
  return len(pa - ba * h) - r;
}

// Ellipse (a close approximation, exact on the axes), rotated by ang.
float sdEllipse(V2 p, V2 c, V2 r, float ang = 0.f) {
  const V2 q = rot(p - c, -ang);
  const float k0 = len({q.x / r.x, q.y / r.y});
  const float k1 = len({q.x / (r.x * r.x), q.y / (r.y * r.y)});
  if (k1 < 1e-6f) return -std::min(r.x, r.y);
  return k0 * (k0 - 1.f) / k1;
}

// Any simple polygon (exact distance).
float sdPoly(V2 p, const std::vector<V2>& v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const V2 e = v[j] - v[i], w = p - v[i];
    const V2 b = w - e * clampf(dot(w, e) / dot(e, e), 0.f, 1.f);
    d = std::min(d, dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Arc of a circle of radius ra around c, centred on direction dirAng, spanning +-halfAp,
// stroked with half thickness th and round ends.
float sdArc(V2 p, V2 c, float ra, float dirAng, float halfAp, float th) {
  const V2 q = p - c;
  const V2 d = polar(dirAng);
  const V2 l = {std::fabs(dot(q, perp(d))), dot(q, d)};
  const V2 sc = {Sinf(halfAp), Cosf(halfAp)};
  const float k = (sc.y * l.x > sc.x * l.y) ? len(l - sc * ra) : std::fabs(len(l) - ra);
  return k - th;
}

// Smooth union: blends two shapes with a fillet of size k.
float smin(float a, float b, float k) {
  const float h = clampf(0.5f + 0.5f * (b - a) / k, 0.f, 1.f);
  return b + (a - b) * h - k * h * (1.f - h);
}

// Vertices of an n-point star.
std::vector<V2> starPts(V2 c, int n, float ro, float ri, float ang0 = -kPi / 2) {
  std::vector<V2> v;
  for (int i = 0; i < 2 * n; ++i) v.push_back(c + polar(ang0 + float(i) * kPi / float(n), (i % 2) ? ri : ro));
  return v;
}

// A curve sampled into points; stroke it with sdPath.
std::vector<V2> cubic(V2 a, V2 b, V2 c, V2 d, int n = 28) {
  std::vector<V2> v;
  for (int i = 0; i <= n; ++i) {
    const float t = float(i) / float(n), u = 1.f - t;
    v.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
  }
  return v;
}
std::vector<V2> quad(V2 a, V2 b, V2 c, int n = 24) { return cubic(a, a + (b - a) * (2.f / 3.f), c + (b - c) * (2.f / 3.f), c, n); }

float sdPath(V2 p, const std::vector<V2>& pts, float r) {
  float d = 1e9f;
  for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, sdSeg(p, pts[i - 1], pts[i], r));
  return d;
}

// A triangular arrow head whose tip lies at `tip`, pointing along dir.
std::vector<V2> arrowHead(V2 tip, V2 dir, float length, float halfWidth) {
  const V2 d = norm(dir), n = perp(d);
  const V2 base = tip - d * length;
  return {tip, base + n * halfWidth, base - n * halfWidth};
}

// ---------------------------------------------------------------------------
// Shared pieces
// ---------------------------------------------------------------------------

// A small 4-point sparkle.
void sparkle(Canvas& c, const View& v, V2 at, float r, Col col) {
  const auto pts = starPts(at, 4, r, r * 0.26f, -kPi / 2);
  fill(c, v, [&](V2 p) { return sdPoly(p, pts) - r * 0.04f; }, solid(col));
}

// One big cartoon eye looking right.
void eye(Canvas& c, const View& v, V2 at, V2 r) {
  inked(c, v, [=](V2 p) { return sdEllipse(p, at, r); }, solid(kWhite), kOutline * 0.5f);
  const V2 pc = at + V2{r.x * 0.32f, r.y * 0.12f};
  const V2 pr = {r.x * 0.66f, r.y * 0.66f};
  fill(c, v, [=](V2 p) { return std::max(sdEllipse(p, pc, pr), sdEllipse(p, at, r)); },
       vgrad(hex(0x3a2d5c), kInk, pc.y - pr.y, pc.y + pr.y));
  fill(c, v, [=](V2 p) { return sdCircle(p, pc + V2{-pr.x * 0.30f, -pr.y * 0.38f}, pr.x * 0.42f); }, solid(kWhite));
  fill(c, v, [=](V2 p) { return sdCircle(p, pc + V2{pr.x * 0.45f, pr.y * 0.50f}, pr.x * 0.18f); },
       solid(fade(kWhite, 0.85f)));
}

// ---------------------------------------------------------------------------
// The character (units: [-1, 1], feet on the bottom edge, facing right)
// ---------------------------------------------------------------------------

void drawPlayer(Canvas& c, const View& v) {
  const Col bodyTop = hex(0xffc83d), bodyBottom = hex(0xff8c1a), shade = hex(0xe2600c);
  const Col foot = hex(0xff8a24), footDark = hex(0xd9560b);

  // Back hand, mostly hidden behind the body.
  inked(c, v, [](V2 p) { return sdEllipse(p, {-0.76f, 0.30f}, {0.14f, 0.11f}, 0.5f); }, solid(foot));

  // Feet, pointing forward (right).
  const auto feet = vgrad(foot, footDark, 0.66f, 0.92f);
  inked(c, v, [](V2 p) { return sdEllipse(p, {-0.26f, 0.79f}, {0.22f, 0.125f}); }, feet);
  inked(c, v, [](V2 p) { return sdEllipse(p, {0.34f, 0.79f}, {0.26f, 0.125f}); }, feet);

  // Sprout on the head.
  inked(c, v, [](V2 p) { return sdSeg(p, {0.00f, -0.62f}, {-0.04f, -0.78f}, 0.035f); }, solid(hex(0x4f9e36)),
        kOutline * 0.75f);
  inked(c, v, [](V2 p) { return sdEllipse(p, {0.10f, -0.82f}, {0.15f, 0.075f}, -0.35f); },
        vgrad(hex(0x9ee86a), hex(0x4fae3a), -0.90f, -0.74f), kOutline * 0.75f);

  // Body.
  const auto body = [](V2 p) { return sdEllipse(p, {0.f, 0.02f}, {0.78f, 0.72f}); };
  inked(c, v, body, vgrad(bodyTop, bodyBottom, -0.70f, 0.74f));
  // Shade along the lower left, away from the light.
  fill(c, v, [&](V2 p) { return std::max(body(p), -sdCircle(p, {0.05f, -0.12f}, 0.80f)); }, solid(fade(shade, 0.35f)));
  // Belly patch, on the front side.
  fill(c, v, [&](V2 p) { return std::max(body(p), sdEllipse(p, {0.18f, 0.40f}, {0.42f, 0.30f})); },
       vgrad(hex(0xffe9b8), hex(0xffd68a), 0.12f, 0.72f));
  // Highlights.
  fill(c, v, [](V2 p) { return sdEllipse(p, {-0.38f, -0.38f}, {0.19f, 0.10f}, -0.75f); }, solid(fade(kWhite, 0.6f)));
  fill(c, v, [](V2 p) { return sdCircle(p, {-0.14f, -0.57f}, 0.05f); }, solid(fade(kWhite, 0.6f)));

  // Face, all on the right half.
  eye(c, v, {0.12f, -0.14f}, {0.15f, 0.20f});
  eye(c, v, {0.48f, -0.14f}, {0.135f, 0.19f});
  fill(c, v, [](V2 p) { return sdEllipse(p, {0.66f, 0.12f}, {0.085f, 0.05f}); }, solid(hex(0xff5f7e, 0.75f)));
  fill(c, v, [](V2 p) { return sdEllipse(p, {-0.02f, 0.12f}, {0.09f, 0.05f}); }, solid(hex(0xff5f7e, 0.6f)));
  fill(c, v, [](V2 p) { return sdArc(p, {0.33f, 0.06f}, 0.10f, deg(90.f), deg(62.f), 0.025f); }, solid(kInk));

  // The way the next step goes, readable at a glance at phone size: a chevron on the front
  // side, over the body's edge, in the step button's green.
  const auto chevron = [](V2 p) {
    return std::min(sdSeg(p, {0.76f, -0.06f}, {0.93f, 0.14f}, 0.06f), sdSeg(p, {0.93f, 0.14f}, {0.76f, 0.34f}, 0.06f));
  };
  inked(c, v, chevron, solid(hex(0x3ad17a)), kOutline * 0.8f);
}

// ---------------------------------------------------------------------------
// Stair (units: x in [-6, 6], y in [-1, 1]) and its shadow (x in [-4, 4], y in [-1, 1])
// ---------------------------------------------------------------------------

void drawStair(Canvas& c, const View& v) {
  // A stone step seen a little from above: a pale tread on top, a warm riser in front with the
  // seams of its blocks, a dark outline. It reads as a step on every background colour.
  const float ow = 0.12f;
  const auto slab = [](V2 p) { return sdBox(p, {0.f, 0.f}, {5.84f, 0.84f}, 0.34f); };
  fill(c, v, [&](V2 p) { return slab(p) - ow; }, solid(kInk));
  // Riser.
  fill(c, v, slab, vgrad(hex(0xf0cf92), hex(0xc98f4e), -0.2f, 0.84f));
  // Block seams on the riser, each with a light edge on its left.
  for (float x : {-3.9f, -1.3f, 1.3f, 3.9f}) {
    fill(c, v, [&](V2 p) { return std::max(slab(p), std::max(std::fabs(p.x - x) - 0.05f, -0.02f - p.y)); },
         solid(hex(0x9a6530, 0.8f)));
    fill(c, v, [&](V2 p) { return std::max(slab(p), std::max(std::fabs(p.x - x - 0.1f) - 0.04f, -0.02f - p.y)); },
         solid(hex(0xffe6b8, 0.6f)));
  }
  // Darker band along the bottom of the riser.
  fill(c, v, [&](V2 p) { return std::max(slab(p), 0.56f - p.y); }, solid(hex(0x8f5a2a, 0.45f)));
  // Lit tread.
  fill(c, v, [&](V2 p) { return std::max(slab(p), p.y + 0.1f); }, vgrad(hex(0xffffff), hex(0xfff1d6), -0.84f, -0.1f));
  // The tread's front edge.
  fill(c, v, [&](V2 p) { return std::max(slab(p), std::fabs(p.y + 0.08f) - 0.05f); }, solid(hex(0xb77d3f)));
  // Shine along the top.
  fill(c, v, [](V2 p) { return sdSeg(p, {-5.1f, -0.56f}, {1.6f, -0.56f}, 0.07f); }, solid(fade(kWhite, 0.95f)));
  fill(c, v, [](V2 p) { return sdSeg(p, {2.2f, -0.56f}, {2.7f, -0.56f}, 0.07f); }, solid(fade(kWhite, 0.95f)));
}

void drawStairShadow(Canvas& c, const View& v, float opacity = 1.f) {
  fill(c, v, [](V2 p) { return sdBox(p, {0.f, 0.f}, {3.35f, 0.32f}, 0.32f); }, solid(hex(0x140c28, 0.5f * opacity)),
       0.5f);
}

// ---------------------------------------------------------------------------
// Level end door (units: x in [-1, 1], y in [-1.25, 1.25])
// ---------------------------------------------------------------------------

void drawGoldStar(Canvas& c, const View& v, V2 at, float r, float ow) {
  const auto pts = starPts(at, 5, r, r * 0.46f);
  const auto star = [&](V2 p) { return sdPoly(p, pts) - r * 0.06f; };
  inked(c, v, star, vgrad(hex(0xfff08a), hex(0xffb21a), at.y - r, at.y + r), ow);
  fill(c, v, [&](V2 p) { return std::max(star(p), -sdCircle(p, at + V2{r * 0.25f, r * 0.35f}, r * 0.95f)); },
       solid(hex(0xe08a00, 0.45f)));
  fill(c, v, [=](V2 p) { return sdEllipse(p, at + V2{-r * 0.22f, -r * 0.30f}, {r * 0.16f, r * 0.09f}, -0.6f); },
       solid(fade(kWhite, 0.8f)));
}

void drawDoor(Canvas& c, const View& v) {
  const auto frame = [](V2 p) { return std::min(sdBox(p, {0.f, 0.30f}, {0.76f, 0.78f}, 0.04f), sdCircle(p, {0.f, -0.34f}, 0.76f)); };
  inked(c, v, frame, vgrad(hex(0xc98a56), hex(0x9a5e34), -1.1f, 1.1f));
  const auto panel = [](V2 p) { return std::min(sdBox(p, {0.f, 0.34f}, {0.56f, 0.74f}, 0.02f), sdCircle(p, {0.f, -0.34f}, 0.56f)); };
  fill(c, v, [&](V2 p) { return panel(p) - 0.05f; }, solid(kInk));
  fill(c, v, panel, vgrad(hex(0xff6a6a), hex(0xd2344c), -0.9f, 1.08f));
  // Planks.
  for (float x : {-0.19f, 0.19f})
    fill(c, v, [&, x](V2 p) { return std::max(panel(p), std::fabs(p.x - x) - 0.022f); }, solid(hex(0xa82440, 0.7f)));
  // Light on the left side of the panel.
  fill(c, v, [&](V2 p) { return std::max(panel(p), sdBox(p, {-0.42f, 0.1f}, {0.07f, 0.8f}, 0.07f)); },
       solid(fade(kWhite, 0.28f)));
  drawGoldStar(c, v, {0.f, -0.36f}, 0.40f, 0.06f);
  // Knob.
  inked(c, v, [](V2 p) { return sdCircle(p, {0.36f, 0.44f}, 0.08f); }, vgrad(hex(0xffe37a), hex(0xe09a12), 0.36f, 0.52f),
        0.045f);
  // Door step.
  inked(c, v, [](V2 p) { return sdBox(p, {0.f, 1.10f}, {0.86f, 0.07f}, 0.05f); }, solid(hex(0xd9c7a8)), 0.06f);
}

// ---------------------------------------------------------------------------
// Items (units: [-1, 1])
// ---------------------------------------------------------------------------

void drawClockItem(Canvas& c, const View& v) {
  // A twin-bell alarm clock: two big bells with the hammer between them on top and two feet
  // below stick out of the round body, so the clock never reads as a coin, whatever its colour.
  const V2 ctr = {0.f, 0.10f};
  const float body = 0.70f;
  const Col blueDark = hex(0x2467d6), steel = hex(0xd7e3f4), steelDark = hex(0x7f93b3);
  // Feet, behind the body.
  for (float side : {-1.f, 1.f}) {
    const V2 a = ctr + polar(deg(90.f - side * 38.f), body * 0.8f), b = {side * 0.54f, 0.86f};
    inked(c, v, [=](V2 p) { return sdSeg(p, a, b, 0.075f); }, solid(blueDark), 0.06f);
  }
  // The hammer's post and the two bells, behind the body.
  inked(c, v, [=](V2 p) { return sdSeg(p, ctr + V2{0.f, -body}, ctr + V2{0.f, -body - 0.16f}, 0.05f); }, solid(steelDark),
        0.06f);
  inked(c, v, [=](V2 p) { return sdBox(p, ctr + V2{0.f, -body - 0.17f}, {0.20f, 0.045f}, 0.04f); }, solid(steel), 0.06f);
  for (float side : {-1.f, 1.f}) {
    const float ang = deg(-90.f + side * 44.f);
    const V2 bc = ctr + polar(ang, body + 0.05f);
    // A dome: an ellipse cut flat on the body's side, its rim a darker band.
    const auto dome = [=](V2 p) {
      const V2 q = rot(p - bc, -(ang + kPi / 2));
      return std::max(sdEllipse(q, {0.f, 0.f}, {0.30f, 0.25f}), q.y - 0.07f);
    };
    inked(c, v, dome, vgrad(hex(0xfff3a6), hex(0xf0a81c), bc.y - 0.25f, bc.y + 0.1f));
    fill(c, v, [=](V2 p) { return std::max(dome(p), -sdCircle(p, bc + polar(ang, -0.08f), 0.22f)); },
         solid(fade(hex(0xc97a06), 0.55f)));
  }
  // Body: the blue ring and the face.
  inked(c, v, [=](V2 p) { return sdCircle(p, ctr, body); }, vgrad(hex(0x72c0ff), blueDark, -0.6f, 0.8f));
  fill(c, v, [=](V2 p) { return sdArc(p, ctr, body - 0.08f, deg(-135.f), deg(38.f), 0.03f); }, solid(fade(kWhite, 0.7f)));
  fill(c, v, [=](V2 p) { return sdCircle(p, ctr, body - 0.15f); }, solid(kInk));
  fill(c, v, [=](V2 p) { return sdCircle(p, ctr, body - 0.19f); }, vgrad(hex(0xffffff), hex(0xe2efff), -0.4f, 0.6f));
  // Ticks near the rim only, so the middle stays clear for the number.
  for (int i = 0; i < 12; ++i) {
    const V2 t = ctr + polar(deg(float(i) * 30.f), body - 0.28f);
    const float r = (i % 3 == 0) ? 0.04f : 0.022f;
    fill(c, v, [=](V2 p) { return sdCircle(p, t, r); }, solid(hex(0x8fb2d9)));
  }
  // Short pale hands in the upper half: the number written over the face stays readable.
  const Col hand = hex(0xa9c6e8);
  fill(c, v, [=](V2 p) { return sdSeg(p, ctr, ctr + V2{0.f, -0.30f}, 0.032f); }, solid(hand));
  fill(c, v, [=](V2 p) { return sdSeg(p, ctr, ctr + polar(deg(-35.f), 0.22f), 0.032f); }, solid(hand));
  fill(c, v, [=](V2 p) { return sdCircle(p, ctr, 0.045f); }, solid(hex(0xffa0a0)));
}

void drawCoin(Canvas& c, const View& v) {
  const auto coin = [](V2 p) { return sdCircle(p, {0.f, 0.f}, 0.86f); };
  inked(c, v, coin, vgrad(hex(0xffd84a), hex(0xe08a0c), -0.86f, 0.86f));
  // Inner face with its groove.
  fill(c, v, [](V2 p) { return sdRing(p, {0.f, 0.f}, 0.68f, 0.035f); }, solid(hex(0xc27408)));
  fill(c, v, [](V2 p) { return sdCircle(p, {0.f, 0.f}, 0.645f); }, vgrad(hex(0xffe772), hex(0xffc21f), -0.65f, 0.65f));
  // Embossed star: a light edge on the upper left, the body a shade darker than the face.
  const auto pts = starPts({0.f, 0.03f}, 5, 0.44f, 0.20f);
  fill(c, v, [&](V2 p) { return sdPoly(p + V2{0.025f, 0.025f}, pts) - 0.02f; }, solid(hex(0xfff6c0, 0.9f)));
  fill(c, v, [&](V2 p) { return sdPoly(p - V2{0.02f, 0.02f}, pts) - 0.02f; }, solid(hex(0xd98e0c, 0.8f)));
  fill(c, v, [&](V2 p) { return sdPoly(p, pts) - 0.02f; }, solid(hex(0xf6b01e)));
  // Shine.
  fill(c, v, [&](V2 p) { return std::max(coin(p), sdEllipse(p, {-0.42f, -0.46f}, {0.22f, 0.09f}, -0.78f)); },
       solid(fade(kWhite, 0.75f)));
  fill(c, v, [](V2 p) { return sdCircle(p, {-0.13f, -0.68f}, 0.045f); }, solid(fade(kWhite, 0.75f)));
  sparkle(c, v, {0.58f, -0.62f}, 0.18f, kWhite);
}

void drawGem(Canvas& c, const View& v) {
  // Girdle at y = -0.26, table at y = -0.72, point at the bottom.
  const V2 A = {-0.88f, -0.26f}, G1 = {-0.30f, -0.26f}, G2 = {0.30f, -0.26f}, D = {0.88f, -0.26f};
  const V2 B = {-0.50f, -0.72f}, T = {0.f, -0.72f}, C = {0.50f, -0.72f}, E = {0.f, 0.88f};
  const std::vector<V2> outline = {A, B, C, D, E};
  const auto gem = [&](V2 p) { return sdPoly(p, outline) - 0.02f; };
  inked(c, v, gem, solid(hex(0x8b5cf6)));
  struct Facet {
    std::vector<V2> pts;
    Col top, bottom;
  };
  const Facet facets[] = {
      {{A, B, G1}, hex(0x8fe6ff), hex(0x62c3f2)},
      {{B, T, G1}, hex(0xc9f6ff), hex(0x9fe3ff)},
      {{T, G2, G1}, hex(0xeefcff), hex(0xb8ecff)},
      {{T, C, G2}, hex(0xa6ecff), hex(0x7fd6fa)},
      {{C, D, G2}, hex(0x6ccdf5), hex(0x4aa9e8)},
      {{A, G1, E}, hex(0x9d7cf7), hex(0x6a3ee0)},
      {{G1, G2, E}, hex(0xc3a8ff), hex(0x8a5df2)},
      {{G2, D, E}, hex(0x7a4fe6), hex(0x5427c2)},
  };
  for (const Facet& f : facets)
    fill(c, v, [&](V2 p) { return std::max(sdPoly(p, f.pts), gem(p)); }, vgrad(f.top, f.bottom, -0.72f, 0.6f));
  // Thin light lines along the facet edges.
  const V2 lines[][2] = {{A, D}, {B, G1}, {T, G1}, {T, G2}, {C, G2}, {G1, E}, {G2, E}};
  for (const auto& l : lines)
    fill(c, v, [&](V2 p) { return std::max(sdSeg(p, l[0], l[1], 0.016f), gem(p) + 0.02f); }, solid(fade(kWhite, 0.55f)));
  // Shine.
  fill(c, v, [&](V2 p) { return std::max(gem(p), sdEllipse(p, {-0.40f, -0.48f}, {0.16f, 0.06f}, -0.9f)); },
       solid(fade(kWhite, 0.8f)));
  sparkle(c, v, {0.54f, -0.70f}, 0.22f, kWhite);
}

// ---------------------------------------------------------------------------
// Effects: plain white, tinted by the game
// ---------------------------------------------------------------------------

void drawFxSpark(Canvas& c) {
  const View v = unitView(c);
  fill(c, v, [](V2 p) { return sdCircle(p, {0.f, 0.f}, 0.12f); }, solid(fade(kWhite, 0.45f)), 0.34f);
  const auto pts = starPts({0.f, 0.f}, 4, 0.92f, 0.16f);
  fill(c, v, [&](V2 p) { return sdPoly(p, pts); }, solid(kWhite), 0.05f);
}

void drawFxCircle(Canvas& c) {
  const View v = unitView(c);
  fill(c, v, [](V2 p) { return sdCircle(p, {0.f, 0.f}, 0.62f); }, solid(kWhite), 0.32f);
}

void drawFxRing(Canvas& c) {
  const View v = unitView(c);
  fill(c, v, [](V2 p) { return sdRing(p, {0.f, 0.f}, 0.84f, 0.02f); }, solid(fade(kWhite, 0.45f)), 0.07f);
  fill(c, v, [](V2 p) { return sdRing(p, {0.f, 0.f}, 0.84f, 0.04f); }, solid(kWhite));
}

void drawFxStar(Canvas& c) {
  const View v = unitView(c);
  const auto pts = starPts({0.f, 0.09f}, 5, 0.88f, 0.38f);
  fill(c, v, [&](V2 p) { return sdPoly(p, pts) - 0.05f; }, solid(kWhite));
}

void drawFxDead(Canvas& c) {
  const View v = unitView(c);
  const Col edge = hex(0x6e6a86);
  const float ow = 0.05f;
  // Streaks flying out behind the cloud.
  for (int i = 0; i < 10; ++i) {
    const float a = deg(float(i) * 36.f + 14.f);
    const float r1 = (i % 2) ? 0.80f : 0.92f;
    inked(c, v, [=](V2 p) { return sdSeg(p, polar(a, 0.56f), polar(a, r1), 0.035f); }, solid(hex(0xf2f2f6)), 0.03f, edge);
  }
  // Little puffs thrown around.
  struct Lobe {
    V2 c;
    float r;
  };
  const Lobe bits[] = {{{-0.80f, -0.46f}, 0.10f}, {{0.78f, -0.40f}, 0.12f}, {{-0.74f, 0.58f}, 0.11f},
                       {{0.70f, 0.62f}, 0.09f},   {{0.08f, -0.86f}, 0.09f}, {{-0.12f, 0.86f}, 0.08f}};
  for (const Lobe& b : bits)
    inked(c, v, [=](V2 p) { return sdCircle(p, b.c, b.r); }, vgrad(kWhite, hex(0xd4d4de), b.c.y - b.r, b.c.y + b.r), ow,
          edge);
  // The cloud: round lobes blended together.
  const Lobe lobes[] = {{{0.f, 0.06f}, 0.42f},      {{-0.40f, 0.16f}, 0.30f}, {{0.40f, 0.14f}, 0.32f},
                        {{-0.20f, -0.26f}, 0.32f},  {{0.22f, -0.30f}, 0.30f}, {{0.02f, 0.40f}, 0.30f},
                        {{-0.54f, -0.10f}, 0.20f},  {{0.58f, -0.12f}, 0.20f}};
  const auto cloud = [&](V2 p) {
    float d = 1e9f;
    for (const Lobe& l : lobes) d = smin(d, sdCircle(p, l.c, l.r), 0.06f);
    return d;
  };
  inked(c, v, cloud, vgrad(kWhite, hex(0xdadbe4), -0.5f, 0.7f), ow, edge);
  fill(c, v, [&](V2 p) { return std::max(cloud(p), -sdCircle(p, {-0.06f, -0.20f}, 0.70f)); },
       solid(hex(0xa9a8bd, 0.45f)));
  // Bright bumps on the upper lobes.
  fill(c, v, [](V2 p) { return sdEllipse(p, {-0.28f, -0.36f}, {0.12f, 0.07f}, -0.6f); }, solid(fade(kWhite, 0.9f)));
  fill(c, v, [](V2 p) { return sdEllipse(p, {0.14f, -0.42f}, {0.10f, 0.06f}, -0.4f); }, solid(fade(kWhite, 0.9f)));
}

// ---------------------------------------------------------------------------
// UI icons (units: [-1, 1]), drawn in one colour: white for the game, which tints them
// ---------------------------------------------------------------------------

void iconPause(Canvas& c, const View& v, Col k) {
  for (float x : {-0.30f, 0.30f}) fill(c, v, [=](V2 p) { return sdBox(p, {x, 0.f}, {0.17f, 0.64f}, 0.09f); }, solid(k));
}

void iconPlay(Canvas& c, const View& v, Col k) {
  const std::vector<V2> t = {{-0.40f, -0.58f}, {0.60f, 0.f}, {-0.40f, 0.58f}};
  fill(c, v, [&](V2 p) { return sdPoly(p, t) - 0.10f; }, solid(k));
}

void iconHome(Canvas& c, const View& v, Col k) {
  const std::vector<V2> roof = {{-0.82f, 0.02f}, {0.f, -0.78f}, {0.82f, 0.02f}};
  fill(c, v,
       [&](V2 p) {
         float d = std::min(sdPoly(p, roof) - 0.06f, sdBox(p, {0.f, 0.38f}, {0.54f, 0.44f}, 0.07f));
         d = std::min(d, sdBox(p, {0.46f, -0.46f}, {0.09f, 0.22f}, 0.03f));
         return std::max(d, -sdBox(p, {0.f, 0.60f}, {0.15f, 0.28f}, 0.08f));
       },
       solid(k));
}

void iconRestart(Canvas& c, const View& v, Col k) {
  const V2 ctr = {0.f, 0.06f};
  const float ra = 0.56f;
  const auto head = arrowHead(ctr + V2{0.30f, -ra}, {1.f, 0.f}, 0.36f, 0.30f);
  fill(c, v,
       [&](V2 p) {
         return std::min(sdArc(p, ctr, ra, deg(120.f), deg(150.f), 0.12f), sdPoly(p, head) - 0.04f);
       },
       solid(k));
}

void iconShare(Canvas& c, const View& v, Col k) {
  const V2 a = {0.44f, -0.52f}, b = {-0.44f, 0.f}, d = {0.44f, 0.52f};
  fill(c, v,
       [=](V2 p) {
         float r = std::min(sdSeg(p, a, b, 0.075f), sdSeg(p, b, d, 0.075f));
         for (V2 n : {a, b, d}) r = std::min(r, sdCircle(p, n, 0.22f));
         return r;
       },
       solid(k));
}

float sdGear(V2 p, int teeth, float rBody, float rTip, float halfW, float rHole) {
  const float sector = 2.f * kPi / float(teeth);
  float a = static_cast<float>(Atan2(p.y, p.x));
  a -= sector * std::floor(a / sector + 0.5f);
  const V2 q = polar(a, len(p));
  const float tooth = sdBox(q, {(rBody + rTip) * 0.5f, 0.f}, {(rTip - rBody) * 0.5f + 0.04f, halfW}, 0.05f);
  return std::max(smin(sdCircle(p, {0.f, 0.f}, rBody), tooth, 0.05f), -sdCircle(p, {0.f, 0.f}, rHole));
}

void iconSettings(Canvas& c, const View& v, Col k) {
  fill(c, v, [](V2 p) { return sdGear(p, 8, 0.60f, 0.88f, 0.15f, 0.26f); }, solid(k));
}

void iconMusic(Canvas& c, const View& v, Col k) {
  const std::vector<V2> beam = {{-0.30f, -0.50f}, {0.62f, -0.74f}, {0.62f, -0.50f}, {-0.30f, -0.26f}};
  fill(c, v,
       [&](V2 p) {
         float d = std::min(sdEllipse(p, {-0.46f, 0.50f}, {0.24f, 0.17f}, deg(-25.f)),
                            sdEllipse(p, {0.46f, 0.28f}, {0.24f, 0.17f}, deg(-25.f)));
         d = std::min(d, sdSeg(p, {-0.26f, 0.46f}, {-0.26f, -0.40f}, 0.065f));
         d = std::min(d, sdSeg(p, {0.66f, 0.24f}, {0.66f, -0.64f}, 0.065f));
         return std::min(d, sdPoly(p, beam) - 0.04f);
       },
       solid(k));
}

void iconSound(Canvas& c, const View& v, Col k) {
  const std::vector<V2> cone = {{-0.44f, -0.22f}, {-0.06f, -0.58f}, {-0.06f, 0.58f}, {-0.44f, 0.22f}};
  fill(c, v,
       [&](V2 p) {
         float d = std::min(sdBox(p, {-0.58f, 0.f}, {0.18f, 0.23f}, 0.05f), sdPoly(p, cone) - 0.04f);
         d = std::min(d, sdArc(p, {-0.10f, 0.f}, 0.38f, 0.f, deg(48.f), 0.07f));
         return std::min(d, sdArc(p, {-0.10f, 0.f}, 0.66f, 0.f, deg(50.f), 0.07f));
       },
       solid(k));
}

// The two volume icons at volume 0: the speaker with a cross where its sound waves were, the
// note struck through (with a gap cut around the stroke so it reads at a glance).
void iconSoundOff(Canvas& c, const View& v, Col k) {
  const std::vector<V2> cone = {{-0.44f, -0.22f}, {-0.06f, -0.58f}, {-0.06f, 0.58f}, {-0.44f, 0.22f}};
  fill(c, v,
       [&](V2 p) {
         float d = std::min(sdBox(p, {-0.58f, 0.f}, {0.18f, 0.23f}, 0.05f), sdPoly(p, cone) - 0.04f);
         d = std::min(d, sdSeg(p, {0.18f, -0.26f}, {0.70f, 0.26f}, 0.075f));
         return std::min(d, sdSeg(p, {0.18f, 0.26f}, {0.70f, -0.26f}, 0.075f));
       },
       solid(k));
}

void iconMusicOff(Canvas& c, const View& v, Col k) {
  iconMusic(c, v, k);
  const auto stroke = [](V2 p) { return sdSeg(p, {-0.72f, -0.72f}, {0.72f, 0.72f}, 0.075f); };
  clipTo(c, v, [&](V2 p) { return -(stroke(p) - 0.12f); });
  fill(c, v, stroke, solid(k));
}

void iconArrowRight(Canvas& c, const View& v, Col k) {
  const auto head = arrowHead({0.70f, 0.f}, {1.f, 0.f}, 0.62f, 0.52f);
  fill(c, v, [&](V2 p) { return std::min(sdSeg(p, {-0.64f, 0.f}, {0.2f, 0.f}, 0.13f), sdPoly(p, head) - 0.06f); },
       solid(k));
}

void iconArrowLeft(Canvas& c, const View& v, Col k) { iconArrowRight(c, v.at({0.f, 0.f}, 1.f, true), k); }

void iconClose(Canvas& c, const View& v, Col k) {
  fill(c, v,
       [](V2 p) {
         return std::min(sdSeg(p, {-0.56f, -0.56f}, {0.56f, 0.56f}, 0.14f), sdSeg(p, {-0.56f, 0.56f}, {0.56f, -0.56f}, 0.14f));
       },
       solid(k));
}

void iconQuestion(Canvas& c, const View& v, Col k) {
  const V2 ctr = {0.f, -0.30f};
  const float ra = 0.34f;
  const V2 end = ctr + polar(deg(45.f), ra);
  fill(c, v,
       [=](V2 p) {
         float d = sdArc(p, ctr, ra, deg(-67.5f), deg(112.5f), 0.13f);
         d = std::min(d, sdSeg(p, end, {0.f, 0.12f}, 0.13f));
         d = std::min(d, sdSeg(p, {0.f, 0.12f}, {0.f, 0.26f}, 0.13f));
         return std::min(d, sdCircle(p, {0.f, 0.64f}, 0.15f));
       },
       solid(k));
}

void iconAd(Canvas& c, const View& v, Col k) {
  const std::vector<V2> tri = {{-0.17f, -0.16f}, {0.30f, 0.12f}, {-0.17f, 0.40f}};
  fill(c, v,
       [&](V2 p) {
         float d = std::fabs(sdBox(p, {0.f, 0.12f}, {0.80f, 0.58f}, 0.18f)) - 0.08f;
         d = std::min(d, sdSeg(p, {0.f, -0.48f}, {-0.32f, -0.84f}, 0.065f));
         d = std::min(d, sdSeg(p, {0.f, -0.48f}, {0.32f, -0.84f}, 0.065f));
         return std::min(d, sdPoly(p, tri) - 0.06f);
       },
       solid(k));
}

void iconClock(Canvas& c, const View& v, Col k) {
  const V2 ctr = {0.f, 0.08f};
  fill(c, v,
       [=](V2 p) {
         float d = sdRing(p, ctr, 0.66f, 0.10f);
         d = std::min(d, sdBox(p, {0.f, -0.84f}, {0.18f, 0.07f}, 0.05f));
         d = std::min(d, sdSeg(p, {0.f, -0.84f}, {0.f, -0.6f}, 0.07f));
         d = std::min(d, sdSeg(p, ctr, ctr + V2{0.f, -0.40f}, 0.08f));
         return std::min(d, sdSeg(p, ctr, ctr + V2{0.30f, 0.14f}, 0.08f));
       },
       solid(k));
}

void iconLock(Canvas& c, const View& v, Col k) {
  fill(c, v,
       [](V2 p) {
         float d = sdArc(p, {0.f, -0.30f}, 0.34f, deg(-90.f), deg(90.f), 0.11f);
         d = std::min(d, sdSeg(p, {-0.34f, -0.30f}, {-0.34f, 0.f}, 0.11f));
         d = std::min(d, sdSeg(p, {0.34f, -0.30f}, {0.34f, 0.f}, 0.11f));
         const float body = sdBox(p, {0.f, 0.36f}, {0.62f, 0.46f}, 0.14f);
         const float hole = std::min(sdCircle(p, {0.f, 0.28f}, 0.12f), sdBox(p, {0.f, 0.46f}, {0.05f, 0.17f}, 0.04f));
         return std::min(d, std::max(body, -hole));
       },
       solid(k));
}

void iconFb(Canvas& c, const View& v, Col k) {
  const V2 bend = {0.34f, -0.26f};
  fill(c, v,
       [=](V2 p) {
         const float sq = sdBox(p, {0.f, 0.f}, {0.86f, 0.86f}, 0.24f);
         float f = sdSeg(p, {0.06f, 0.60f}, {0.06f, -0.26f}, 0.12f);
         f = std::min(f, sdArc(p, bend, 0.28f, deg(-120.f), deg(60.f), 0.12f));
         f = std::min(f, sdSeg(p, {-0.22f, 0.04f}, {0.36f, 0.04f}, 0.11f));
         return std::max(sq, -f);
       },
       solid(k));
}

void iconIg(Canvas& c, const View& v, Col k) {
  fill(c, v,
       [](V2 p) {
         float d = std::fabs(sdBox(p, {0.f, 0.f}, {0.76f, 0.76f}, 0.30f)) - 0.09f;
         d = std::min(d, sdRing(p, {0.f, 0.f}, 0.32f, 0.09f));
         return std::min(d, sdCircle(p, {0.43f, -0.43f}, 0.09f));
       },
       solid(k));
}

void iconMove(Canvas& c, const View& v, Col k) {
  const auto path = quad({-0.52f, -0.24f}, {0.22f, -0.98f}, {0.40f, 0.20f});
  const auto head = arrowHead({0.43f, 0.52f}, {0.12f, 1.f}, 0.40f, 0.30f);
  fill(c, v,
       [&](V2 p) {
         float d = std::min(sdPath(p, path, 0.10f), sdPoly(p, head) - 0.04f);
         d = std::min(d, sdBox(p, {-0.54f, -0.02f}, {0.34f, 0.075f}, 0.075f));
         return std::min(d, sdBox(p, {0.46f, 0.74f}, {0.38f, 0.075f}, 0.075f));
       },
       solid(k));
}

void iconTurn(Canvas& c, const View& v, Col k) {
  const V2 ctr = {0.f, -0.14f};
  const auto head = arrowHead({-0.40f, 0.74f}, {0.f, 1.f}, 0.42f, 0.32f);
  fill(c, v,
       [&](V2 p) {
         float d = sdArc(p, ctr, 0.40f, deg(-90.f), deg(90.f), 0.11f);
         d = std::min(d, sdSeg(p, {0.40f, 0.70f}, {0.40f, -0.14f}, 0.11f));
         d = std::min(d, sdSeg(p, {-0.40f, -0.14f}, {-0.40f, 0.36f}, 0.11f));
         return std::min(d, sdPoly(p, head) - 0.04f);
       },
       solid(k));
}

// ---------------------------------------------------------------------------
// Pictures made of the pieces above
// ---------------------------------------------------------------------------

// A stair with its shadow, centred at `at`; k pixels per stair unit.
void placeStair(Canvas& c, const View& v, V2 at, float k) {
  drawStairShadow(c, v.at(at + V2{0.f, k * 0.9f}, k * 1.5f), 0.8f);
  drawStair(c, v.at(at, k));
}

// A round button with an icon on it.
void badge(Canvas& c, const View& v, V2 at, float r, Col colour, void (*icon)(Canvas&, const View&, Col)) {
  fill(c, v, [=](V2 p) { return sdCircle(p, at + V2{0.f, r * 0.14f}, r); }, solid(hex(0x140c28, 0.35f)), r * 0.12f);
  inked(c, v, [=](V2 p) { return sdCircle(p, at, r); }, vgrad(mix(colour, kWhite, 0.3f), colour, at.y - r, at.y + r),
        r * 0.10f);
  fill(c, v, [=](V2 p) { return sdEllipse(p, at + V2{-r * 0.38f, -r * 0.50f}, {r * 0.30f, r * 0.14f}, -0.5f); },
       solid(fade(kWhite, 0.4f)));
  icon(c, v.at(at, r * 0.72f), kWhite);
}

// A thick coloured arrow along a path, with a dark outline.
void pathArrow(Canvas& c, const View& v, const std::vector<V2>& path, float r, Col colour) {
  const V2 end = path.back(), dir = norm(end - path[path.size() - 3]);
  const auto head = arrowHead(end + dir * (r * 4.2f), dir, r * 4.6f, r * 2.7f);
  const auto shape = [&](V2 p) { return std::min(sdPath(p, path, r), sdPoly(p, head) - r * 0.3f); };
  inked(c, v, shape, solid(colour), r * 0.55f);
}

// Shows what the two buttons do: the move button steps down ahead, the turn button steps
// down to the other side facing the other way. Drawn for a character facing right, or (`left`)
// the mirror picture for one facing left; the badges' icons stay as the buttons show them.
void drawHowto(Canvas& c, bool left) {
  const View v{{0.f, 0.f}, 1.f};
  const auto m = [left](V2 p) { return left ? V2{800.f - p.x, p.y} : p; };
  const float k = 18.f;                // pixels per stair unit
  const float pk = 70.f;               // pixels per character unit
  const float standOn = -k * 0.96f - pk * 0.95f;  // character's centre above a stair's centre
  const V2 here = {400.f, 190.f}, ahead = m({590.f, 405.f}), other = m({210.f, 405.f});
  for (V2 s : {ahead, other, here}) placeStair(c, v, s, k);

  // Where each button takes the character, drawn faintly.
  Canvas ghosts(c.w, c.h);
  drawPlayer(ghosts, v.at(ahead + V2{0.f, standOn}, pk, left));
  drawPlayer(ghosts, v.at(other + V2{0.f, standOn}, pk, !left));
  ghosts.pale(0.45f);
  c.composite(ghosts, 0.7f);

  const Col moveCol = hex(0x38c96c), turnCol = hex(0x3d8bff);
  pathArrow(c, v, quad(m({478.f, 96.f}), m({600.f, 10.f}), m({590.f, 196.f})), 9.f, moveCol);
  pathArrow(c, v, quad(m({322.f, 96.f}), m({200.f, 10.f}), m({210.f, 196.f})), 9.f, turnCol);

  drawPlayer(c, v.at(here + V2{0.f, standOn}, pk, left));

  badge(c, v, m({718.f, 150.f}), 50.f, moveCol, iconMove);
  badge(c, v, m({82.f, 150.f}), 50.f, turnCol, iconTurn);
}

// The application icon: the character on a step on a rounded coloured square.
void drawAppIcon(Canvas& c) {
  const View v = unitView(c);
  const auto bg = [](V2 p) { return sdBox(p, {0.f, 0.f}, {0.98f, 0.98f}, 0.40f); };
  fill(c, v, bg, vgrad(hex(0x5fd6ff), hex(0x6b55f0), -1.f, 1.f));
  fill(c, v, [](V2 p) { return sdCircle(p, {-0.40f, -0.55f}, 0.40f); }, solid(fade(kWhite, 0.18f)), 0.4f);
  sparkle(c, v, {0.58f, -0.56f}, 0.17f, kWhite);
  sparkle(c, v, {0.36f, -0.80f}, 0.08f, fade(kWhite, 0.8f));
  sparkle(c, v, {0.78f, -0.18f}, 0.09f, fade(kWhite, 0.8f));
  const float k = 0.100f;
  placeStair(c, v, {0.30f, 0.72f}, 0.095f);
  placeStair(c, v, {-0.24f, 0.28f}, k);
  drawPlayer(c, v.at({-0.24f, 0.28f - k * 0.96f - 0.5f * 0.95f}, 0.5f));
  clipTo(c, v, bg);
}

// A banner for the intro screen: a zig-zag staircase with a few items floating over it.
void drawLogo(Canvas& c) {
  const View v{{0.f, 0.f}, 1.f};
  const float k = 12.f;
  for (int i = 0; i < 9; ++i) {
    const float x = 78.f + float(i) * 93.f;
    const float y = 100.f + float(4 - std::abs(i - 4)) * 40.f;
    placeStair(c, v, {x, y}, k);
  }
  drawCoin(c, v.at({171.f, 88.f}, 26.f));
  drawCoin(c, v.at({729.f, 88.f}, 26.f));
  drawGem(c, v.at({450.f, 172.f}, 30.f));
  for (V2 s : {V2{150.f, 30.f}, V2{300.f, 90.f}, V2{620.f, 70.f}, V2{840.f, 190.f}, V2{260.f, 270.f}, V2{650.f, 272.f}, V2{800.f, 36.f}})
    sparkle(c, v, s, 14.f, fade(kWhite, 0.9f));
  drawPlayer(c, v.at({78.f, 100.f - k * 0.96f - 38.f * 0.95f}, 38.f));
}

// ---------------------------------------------------------------------------
// The sprite list
// ---------------------------------------------------------------------------

struct Sprite {
  const char* name;
  int w, h;
  void (*draw)(Canvas&);
};

const Sprite kSprites[] = {
    {"player", 256, 256, [](Canvas& c) { drawPlayer(c, unitView(c)); }},
    {"stair", 384, 64, [](Canvas& c) { drawStair(c, {{c.w * 0.5f, c.h * 0.5f}, c.h * 0.5f}); }},
    {"stair_shadow", 384, 96, [](Canvas& c) { drawStairShadow(c, {{c.w * 0.5f, c.h * 0.5f}, c.h * 0.5f}); }},
    {"door", 128, 160, [](Canvas& c) { drawDoor(c, {{c.w * 0.5f, c.h * 0.5f}, c.w * 0.5f}); }},
    {"item_time", 160, 160, [](Canvas& c) { drawClockItem(c, unitView(c)); }},
    {"item_coin", 160, 160, [](Canvas& c) { drawCoin(c, unitView(c)); }},
    {"item_gem", 160, 160, [](Canvas& c) { drawGem(c, unitView(c)); }},
    {"icon_coin", 96, 96, [](Canvas& c) { drawCoin(c, unitView(c)); }},
    {"icon_gem", 96, 96, [](Canvas& c) { drawGem(c, unitView(c)); }},
    {"fx_spark", 64, 64, drawFxSpark},
    {"fx_circle", 64, 64, drawFxCircle},
    {"fx_ring", 128, 128, drawFxRing},
    {"fx_star", 64, 64, drawFxStar},
    {"fx_dead", 256, 256, drawFxDead},
    {"ui_pause", 128, 128, [](Canvas& c) { iconPause(c, unitView(c), kWhite); }},
    {"ui_play", 128, 128, [](Canvas& c) { iconPlay(c, unitView(c), kWhite); }},
    {"ui_home", 128, 128, [](Canvas& c) { iconHome(c, unitView(c), kWhite); }},
    {"ui_restart", 128, 128, [](Canvas& c) { iconRestart(c, unitView(c), kWhite); }},
    {"ui_share", 128, 128, [](Canvas& c) { iconShare(c, unitView(c), kWhite); }},
    {"ui_settings", 128, 128, [](Canvas& c) { iconSettings(c, unitView(c), kWhite); }},
    {"ui_music", 128, 128, [](Canvas& c) { iconMusic(c, unitView(c), kWhite); }},
    {"ui_sound", 128, 128, [](Canvas& c) { iconSound(c, unitView(c), kWhite); }},
    {"ui_music_off", 128, 128, [](Canvas& c) { iconMusicOff(c, unitView(c), kWhite); }},
    {"ui_sound_off", 128, 128, [](Canvas& c) { iconSoundOff(c, unitView(c), kWhite); }},
    {"ui_arrow_left", 128, 128, [](Canvas& c) { iconArrowLeft(c, unitView(c), kWhite); }},
    {"ui_arrow_right", 128, 128, [](Canvas& c) { iconArrowRight(c, unitView(c), kWhite); }},
    {"ui_close", 128, 128, [](Canvas& c) { iconClose(c, unitView(c), kWhite); }},
    {"ui_question", 128, 128, [](Canvas& c) { iconQuestion(c, unitView(c), kWhite); }},
    {"ui_ad", 128, 128, [](Canvas& c) { iconAd(c, unitView(c), kWhite); }},
    {"ui_clock", 128, 128, [](Canvas& c) { iconClock(c, unitView(c), kWhite); }},
    {"ui_lock", 128, 128, [](Canvas& c) { iconLock(c, unitView(c), kWhite); }},
    {"ui_fb", 128, 128, [](Canvas& c) { iconFb(c, unitView(c), kWhite); }},
    {"ui_ig", 128, 128, [](Canvas& c) { iconIg(c, unitView(c), kWhite); }},
    {"ui_move", 128, 128, [](Canvas& c) { iconMove(c, unitView(c), kWhite); }},
    {"ui_turn", 128, 128, [](Canvas& c) { iconTurn(c, unitView(c), kWhite); }},
    {"howto", 800, 500, [](Canvas& c) { drawHowto(c, false); }},
    {"howto_left", 800, 500, [](Canvas& c) { drawHowto(c, true); }},
    {"icon", 256, 256, drawAppIcon},
    {"logo", 900, 300, drawLogo},
};

// The finished canvas as 8-bit straight-alpha RGBA.
Picture ToPicture(const Canvas& c) {
  Picture out;
  out.w = c.w;
  out.h = c.h;
  out.rgba.resize(size_t(c.w) * size_t(c.h) * 4u);
  for (int y = 0; y < c.h; ++y) {
    uint8_t* row = out.rgba.data() + size_t(y) * size_t(c.w) * 4u;
    for (int x = 0; x < c.w; ++x) {
      const float* p = c.at(x, y);
      const float a = clampf(p[3], 0.f, 1.f);
      const float inv = a > 1e-6f ? 1.f / a : 0.f;
      for (int ch = 0; ch < 3; ++ch) row[x * 4 + ch] = uint8_t(std::lround(clampf(p[ch] * inv, 0.f, 1.f) * 255.f));
      row[x * 4 + 3] = uint8_t(std::lround(a * 255.f));
    }
  }
  return out;
}

}  // namespace

const std::vector<SpriteInfo>& SpriteList() {
  static const std::vector<SpriteInfo> list = [] {
    std::vector<SpriteInfo> l;
    for (const Sprite& s : kSprites) l.push_back({s.name, s.w, s.h});
    return l;
  }();
  return list;
}

bool DrawSprite(const std::string& name, Picture& out) {
  for (const Sprite& s : kSprites) {
    if (name != s.name) continue;
    Canvas c(s.w, s.h);
    s.draw(c);
    out = ToPicture(c);
    return true;
  }
  return false;
}

Picture DrawAppIcon(int size) {
  Canvas c(size, size);
  drawAppIcon(c);
  return ToPicture(c);
}

}  // namespace sfgen
