#include "platform/sdl/Shapes.h"

#include <algorithm>
#include <cmath>

namespace sf {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kFeather = 0.5f;  // half the width of the antialiased edge, canvas pixels
}  // namespace

void Shapes::Contour(float hw, float hh, float radius, int segments, std::vector<ContourPoint>& out,
                     bool sharpCorners) {
  // Clockwise on the canvas (y down) from the top-left corner; each corner is an arc of
  // `segments` steps around its centre. A zero radius gives a sharp corner whose normals still
  // fan out, so the antialiased edge rounds it by half a pixel.
  out.clear();
  float r = std::clamp(radius, 0.0f, std::min(hw, hh));
  const float cxs[4] = {-hw + r, hw - r, hw - r, -hw + r};
  const float cys[4] = {-hh + r, -hh + r, hh - r, hh - r};
  if (r < 1.0f && sharpCorners) {
    // Sharp corners: one point each, its normal along the diagonal and long enough that the
    // edge moves half a pixel on both axes. (Arcs that collapse to a point would leave sliver
    // triangles, which the software rasteriser draws as visible seams.)
    const float dx[4] = {-1, 1, 1, -1};
    const float dy[4] = {-1, -1, 1, 1};
    for (int corner = 0; corner < 4; ++corner) out.push_back({dx[corner] * hw, dy[corner] * hh, dx[corner], dy[corner]});
    return;
  }
  for (int corner = 0; corner < 4; ++corner) {
    float a0 = kPi * (1.0f + 0.5f * static_cast<float>(corner));
    for (int i = 0; i <= segments; ++i) {
      float a = a0 + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      float nx = std::cos(a), ny = std::sin(a);
      out.push_back({cxs[corner] + nx * r, cys[corner] + ny * r, nx, ny});
    }
  }
}

namespace {
int SegmentsFor(float radius) { return std::clamp(static_cast<int>(std::ceil(radius / 4.0f)), 1, 16); }
}  // namespace

void Shapes::FillRoundRect(float cx, float cy, float w, float h, float radius, float angleDeg, SDL_Color c,
                           const SDL_Rect* hole) {
  if (w <= 0 || h <= 0 || c.a == 0) return;
  // From here on in the target's pixels.
  cx = px_.X(cx);
  cy = px_.Y(cy);
  w *= px_.s;
  h *= px_.s;
  radius *= px_.s;
  float hw = w * 0.5f, hh = h * 0.5f;
  if (radius < 0.5f && angleDeg == 0) {
    // A plain upright box (the full-screen shades): a rectangle fill, much cheaper than
    // triangles for a software renderer, and on whole pixels as the canvas lays it out.
    batch_->Fill(SDL_FRect{cx - hw, cy - hh, w, h}, c);
    return;
  }
  if (angleDeg == 0 && plateTextures_) {
    // Upright plates (all of the UI's) are copies of a texture per corner radius.
    // Half a pixel up and left: where SDL's rasteriser puts the same plate drawn as triangles
    // (it samples a pixel at its lower right corner), so that both ways draw one picture.
    if (plates_.Fill(cx - hw - 0.5f, cy - hh - 0.5f, cx + hw - 0.5f, cy + hh - 0.5f, radius, c, hole)) return;
  }
  radius = std::clamp(radius, 0.0f, std::min(hw, hh));
  Contour(hw, hh, radius, SegmentsFor(radius), outer_);
  float ca = 1, sa = 0;
  if (angleDeg != 0) {
    ca = std::cos(angleDeg * kPi / 180.0f);
    sa = std::sin(angleDeg * kPi / 180.0f);
  }
  auto place = [&](float x, float y) { return SDL_FPoint{cx + x * ca - y * sa, cy + x * sa + y * ca}; };
  SDL_Color clear{c.r, c.g, c.b, 0};
  verts_.clear();
  indices_.clear();
  verts_.push_back({place(0, 0), c, {0, 0}});
  int n = static_cast<int>(outer_.size());
  for (const ContourPoint& p : outer_) {
    verts_.push_back({place(p.x - p.nx * kFeather, p.y - p.ny * kFeather), c, {0, 0}});
    verts_.push_back({place(p.x + p.nx * kFeather, p.y + p.ny * kFeather), clear, {0, 0}});
  }
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    int in0 = 1 + 2 * i, out0 = in0 + 1, in1 = 1 + 2 * j, out1 = in1 + 1;
    indices_.insert(indices_.end(), {0, in0, in1, in0, out0, out1, in0, out1, in1});
  }
  batch_->Triangles(verts_, indices_);
}

bool Shapes::SolidCore(float cx, float cy, float w, float h, float radius, SDL_Rect& out) const {
  if (w <= 0 || h <= 0) return false;
  cx = px_.X(cx);
  cy = px_.Y(cy);
  w *= px_.s;
  h *= px_.s;
  radius *= px_.s;
  const float hw = w * 0.5f, hh = h * 0.5f;
  if (radius < 0.5f) {
    // A plain box: the pixels well inside its edges, however the fill rounds them.
    const int x0 = static_cast<int>(std::ceil(cx - hw)) + 1, y0 = static_cast<int>(std::ceil(cy - hh)) + 1;
    const int x1 = static_cast<int>(std::floor(cx + hw)) - 1, y1 = static_cast<int>(std::floor(cy + hh)) - 1;
    if (x1 <= x0 || y1 <= y0) return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }
  if (!plateTextures_) return false;
  return plates_.SolidMiddle(cx - hw - 0.5f, cy - hh - 0.5f, cx + hw - 0.5f, cy + hh - 0.5f, radius, out);
}

void Shapes::StrokeRoundRect(const Rect& canvasRect, float radius, float width, SDL_Color c) {
  if (canvasRect.w <= 0 || canvasRect.h <= 0 || c.a == 0) return;
  const Rect r{px_.X(canvasRect.x), px_.Y(canvasRect.y), canvasRect.w * px_.s, canvasRect.h * px_.s};
  radius *= px_.s;
  width *= px_.s;
  if (plateTextures_) {
    if (plates_.Stroke(r.x - 0.5f, r.y - 0.5f, r.x + r.w - 0.5f, r.y + r.h - 0.5f, radius, width, c))
      return;
  }
  float hw = r.w * 0.5f, hh = r.h * 0.5f;
  width = std::clamp(width, 1.0f, std::min(hw, hh));
  radius = std::clamp(radius, 0.0f, std::min(hw, hh));
  int segments = SegmentsFor(radius);
  // The stroke lies inside the rectangle: outer edge on it, inner edge `width` in.
  // Both edges need the same number of points: the inner one keeps its (collapsed) arcs when
  // the outer one has arcs.
  Contour(hw, hh, radius, segments, outer_);
  Contour(hw - width, hh - width, std::max(0.0f, radius - width), segments, inner_, outer_.size() == 4);
  SDL_Color clear{c.r, c.g, c.b, 0};
  float cx = r.cx(), cy = r.cy();
  verts_.clear();
  indices_.clear();
  int n = static_cast<int>(outer_.size());
  for (int i = 0; i < n; ++i) {
    const ContourPoint& o = outer_[static_cast<size_t>(i)];
    const ContourPoint& in = inner_[static_cast<size_t>(i)];
    verts_.push_back({{cx + o.x + o.nx * kFeather, cy + o.y + o.ny * kFeather}, clear, {0, 0}});
    verts_.push_back({{cx + o.x - o.nx * kFeather, cy + o.y - o.ny * kFeather}, c, {0, 0}});
    verts_.push_back({{cx + in.x + in.nx * kFeather, cy + in.y + in.ny * kFeather}, c, {0, 0}});
    verts_.push_back({{cx + in.x - in.nx * kFeather, cy + in.y - in.ny * kFeather}, clear, {0, 0}});
  }
  // Each quad is split along its a..b+1 diagonal: split along the other one, SDL's software
  // rasteriser blends a line of pixels twice on long straight edges (a dark seam in a
  // see-through outline).
  for (int i = 0; i < n; ++i) {
    int a = 4 * i, b = 4 * ((i + 1) % n);
    for (int ring = 0; ring < 3; ++ring)
      indices_.insert(indices_.end(), {a + ring, b + ring, b + ring + 1, a + ring, b + ring + 1, a + ring + 1});
  }
  batch_->Triangles(verts_, indices_);
}

}  // namespace sf
