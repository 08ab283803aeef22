#include "platform/sdl/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Effects.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {
constexpr float kW = kCanvasWidth;
constexpr float kH = kCanvasHeight;
constexpr float kPi = 3.14159265358979f;
constexpr float kFeather = 0.5f;  // half the width of the antialiased edge, canvas pixels

// Text textures kept at most; the least recently used go first beyond either bound.
constexpr size_t kMaxTextLines = 256;
constexpr size_t kMaxTextPixels = 4u << 20;
constexpr size_t kMaxFonts = 24;
// Glyph atlases (one per font size and outline in use) kept at most, by count and bytes.
constexpr size_t kMaxAtlases = 16;
constexpr size_t kMaxAtlasBytes = 24u << 20;
// Pictures scaled ahead for the software renderer, at most.
constexpr size_t kMaxScaled = 96;
constexpr size_t kMaxScaledPixels = 4u << 20;

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A widget of a button that cannot be pressed: greyed and see-through.
Color Dimmed(Color c) {
  float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  Color g{grey, grey, grey, c.a};
  Color out = Lerp(c, g, 0.7f);
  out.a = c.a * 0.45f;
  return out;
}

bool IsDimmed(GameObject* o) {
  for (; o; o = o->parent()) {
    if (auto* b = o->GetComponent<Button>()) {
      if (!b->interactable || !b->enabled()) return true;
    }
    if (auto* s = o->GetComponent<Slider>()) {
      if (!s->interactable) return true;
    }
  }
  return false;
}

// SDL's logical size (the window keeps one so that mouse positions arrive on the canvas) would
// scale the drawing a second time: off while the renderer draws or reads, then back on.
class NoLogicalSize {
 public:
  explicit NoLogicalSize(SDL_Renderer* r) : r_(r) {
    SDL_RenderGetLogicalSize(r_, &w_, &h_);
    if (w_ > 0 && h_ > 0) SDL_RenderSetLogicalSize(r_, 0, 0);
  }
  ~NoLogicalSize() {
    if (w_ > 0 && h_ > 0) SDL_RenderSetLogicalSize(r_, w_, h_);
  }
  NoLogicalSize(const NoLogicalSize&) = delete;
  NoLogicalSize& operator=(const NoLogicalSize&) = delete;

 private:
  SDL_Renderer* r_;
  int w_ = 0, h_ = 0;
};

uint64_t HashText(std::string_view text, int size, int outline) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  h ^= static_cast<uint64_t>(size) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(outline + 1) << 56;
  return h;
}
}  // namespace

Renderer::~Renderer() { Close(); }

bool Renderer::Open(SDL_Renderer* sdl, std::string& error, bool requireFont) {
  r_ = sdl;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = std::string("Text cannot be drawn (SDL_ttf: ") + TTF_GetError() + ").";
    if (requireFont) return false;
  }
  IMG_Init(IMG_INIT_PNG);
  fontFile_ = Resources::assetRoot() + "/fonts/DejaVuSans-Bold.ttf";
  fontOk_ = false;
  if (TTF_Font* probe = TTF_OpenFont(fontFile_.c_str(), 24)) {
    fontOk_ = true;
    fonts_[24 * 64] = {probe, 0};
  } else if (requireFont) {
    error = "asset missing: " + fontFile_ + " (build the assets, or set STAIRFALL_ASSETS to their folder)";
    return false;
  } else {
    Log::Write("Font not found: " + fontFile_ + "; pictures are drawn without text.");
    fontWarned_ = true;
  }
  plates_.Open(sdl);
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(sdl, &info) == 0 && info.name && std::string_view(info.name) == "software";
  world_.reserve(256);
  worldLabels_.reserve(64);
  drawList_.reserve(256);
  verts_.reserve(512);
  indices_.reserve(1536);
  lines_.reserve(16);
  texts_.reserve(kMaxTextLines + 16);
  return true;
}

void Renderer::Close() {
  plates_.Close();
  for (auto& [key, sc] : scaled_)
    if (sc.tex) SDL_DestroyTexture(sc.tex);
  scaled_.clear();
  scaledPixels_ = scaledCount_ = 0;
  bgBands_.clear();
  bgKey_ = 0xFFFFFFFFu;
  for (auto& [name, s] : sprites_)
    if (s.tex) SDL_DestroyTexture(s.tex);
  sprites_.clear();
  for (auto& [key, t] : texts_) {
    if (t.fill) SDL_DestroyTexture(t.fill);
    if (t.stroke) SDL_DestroyTexture(t.stroke);
  }
  texts_.clear();
  textPixels_ = 0;
  atlases_.clear();
  for (auto& [key, f] : fonts_)
    if (f.font) TTF_CloseFont(f.font);
  fonts_.clear();
  r_ = nullptr;
}

// --- the frame ---------------------------------------------------------------------------------

void Renderer::Draw(double now) {
  if (!r_ || !Engine::Exists()) return;
  ++stamp_;
  NoLogicalSize pixels(r_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  // One scale from the reference canvas to the target's pixels, the canvas centred: bars on the
  // long sides of any other shape. Everything but the background stays inside the canvas.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
  outW_ = ow;
  outH_ = oh;
  s_ = std::min(static_cast<float>(ow) / kW, static_cast<float>(oh) / kH);
  ox_ = std::round((static_cast<float>(ow) - kW * s_) * 0.5f);
  oy_ = std::round((static_cast<float>(oh) - kH * s_) * 0.5f);

  // World pass: background, sprites and particles by sorting order, then world text.
  Camera* cam = Camera::main();
  DrawBackground(cam);
  const SDL_Rect canvas{static_cast<int>(ox_), static_cast<int>(oy_), static_cast<int>(std::lround(kW * s_)),
                        static_cast<int>(std::lround(kH * s_))};
  const bool clip = canvas.w < ow || canvas.h < oh;
  if (clip) SDL_RenderSetClipRect(r_, &canvas);
  if (cam) {
    ppu_ = cam->PixelsPerUnit();
    Vector3 p = cam->transform()->position();
    camX_ = p.x;
    camY_ = p.y;
    CollectWorld();
    for (const WorldItem& item : world_) {
      if (item.sprite) DrawSprite(item.sprite);
      else DrawBurst(item.burst);
    }
    for (const Label* l : worldLabels_) DrawWorldLabel(l);
  }

  // UI pass, back to front; then the toast over everything.
  DrawUI();
  DrawToast(now);
  if (clip) SDL_RenderSetClipRect(r_, nullptr);
}

void Renderer::DrawBackground(const Camera* cam) {
  if (!cam) {
    SDL_SetRenderDrawColor(r_, 24, 24, 30, 255);
    SDL_RenderClear(r_);
    return;
  }
  // A soft vertical gradient through the camera's colour over the whole target, bars included:
  // lighter at the top, darker at the bottom, the exact colour across the middle. Made once per
  // colour and target height as bands of rows of one colour (a few dozen), each drawn as one
  // opaque fill: no texture, nothing to blend.
  Color bg = cam->backgroundColor;
  bg.a = 1;
  SDL_Color mid = ToSdl(bg);
  const uint32_t key = (uint32_t{mid.r} << 16) | (uint32_t{mid.g} << 8) | mid.b;
  if (key != bgKey_ || bgH_ != outH_) {
    bgKey_ = key;
    bgH_ = outH_;
    bgBands_.clear();
    const Color topC = Lerp(bg, Color::White(), 0.10f), botC = Lerp(bg, Color::Black(), 0.16f);
    for (int y = 0; y < outH_; ++y) {
      float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(outH_);
      Color c = t < 0.5f ? Lerp(topC, bg, t * 2) : Lerp(bg, botC, t * 2 - 1);
      SDL_Color sc = ToSdl(c);
      const uint32_t rgb = (uint32_t{sc.r} << 16) | (uint32_t{sc.g} << 8) | sc.b;
      if (bgBands_.empty() || bgBands_.back().rgb != rgb) bgBands_.push_back({y, 1, rgb});
      else ++bgBands_.back().rows;
    }
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  for (const BgBand& band : bgBands_) {
    SDL_SetRenderDrawColor(r_, static_cast<Uint8>(band.rgb >> 16), static_cast<Uint8>(band.rgb >> 8),
                           static_cast<Uint8>(band.rgb), 255);
    SDL_Rect rows{0, band.y, outW_, band.rows};
    SDL_RenderFillRect(r_, &rows);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void Renderer::CollectWorld() {
  world_.clear();
  worldLabels_.clear();
  uint32_t seq = 0;
  Engine::Get().ForEachObject([this, &seq](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components()) {
      Component* comp = c.get();
      if (!comp->enabled()) continue;
      if (auto* s = dynamic_cast<SpriteRenderer*>(comp)) {
        world_.push_back({s->sortingOrder, seq++, s, nullptr});
      } else if (auto* b = dynamic_cast<ParticleBurst*>(comp)) {
        if (!b->particles().empty()) world_.push_back({b->sortingOrder, seq++, nullptr, b});
      } else if (auto* l = dynamic_cast<Label*>(comp)) {
        if (!o->GetComponent<UIRect>()) worldLabels_.push_back(l);
      }
    }
  });
  std::sort(world_.begin(), world_.end(), [](const WorldItem& a, const WorldItem& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
}

void Renderer::DrawSprite(const SpriteRenderer* s) {
  if (s->color.a <= 0) return;
  const Transform* t = s->transform();
  Vector3 p = t->position();
  Vector3 sc = t->lossyScale();
  float w = s->size.x * sc.x * ppu_;
  float h = s->size.y * sc.y * ppu_;
  bool flipX = s->flipX != (w < 0);
  bool flipY = h < 0;
  w = std::fabs(w);
  h = std::fabs(h);
  if (w < 0.5f || h < 0.5f) return;
  float cx = kW * 0.5f + (p.x - camX_) * ppu_;
  float cy = kH * 0.5f - (p.y - camY_) * ppu_;
  float reach = 0.75f * (w + h);  // covers any rotation
  if (cx + reach < 0 || cx - reach > kW || cy + reach < 0 || cy - reach > kH) return;
  float angle = -t->rotation();  // counter-clockwise in the world, y points down on the canvas
  const SpriteTex* tex = s->sprite.empty() ? nullptr : Sprite(s->sprite);
  if (tex) DrawTexture(tex->tex, cx, cy, w, h, angle, flipX, flipY, ToSdl(s->color));
  else FillRoundRect(cx, cy, w, h, 0.18f * std::min(w, h), angle, ToSdl(s->color));
}

void Renderer::DrawBurst(const ParticleBurst* b) {
  const SpriteTex* tex = b->sprite.empty() ? nullptr : Sprite(b->sprite);
  for (const ParticleBurst::Particle& p : b->particles()) {
    float size = b->SizeOf(p) * ppu_;
    if (size < 0.5f) continue;
    float cx = kW * 0.5f + (p.position.x - camX_) * ppu_;
    float cy = kH * 0.5f - (p.position.y - camY_) * ppu_;
    if (cx + size < 0 || cx - size > kW || cy + size < 0 || cy - size > kH) continue;
    SDL_Color c = ToSdl(b->ColorOf(p));
    if (c.a == 0) continue;
    if (tex) DrawTexture(tex->tex, cx, cy, size, size, -p.angle, false, false, c);
    else FillRoundRect(cx, cy, size, size, size * 0.5f, 0, c);
  }
}

void Renderer::DrawWorldLabel(const Label* l) {
  if (l->text.empty() || l->color.a <= 0) return;
  Vector3 p = l->transform()->position();
  float cx = kW * 0.5f + (p.x - camX_) * ppu_;
  float cy = kH * 0.5f - (p.y - camY_) * ppu_;
  float px = l->fontSize * ppu_;
  if (px < 2 || cy + px * 4 < 0 || cy - px * 4 > kH) return;
  Rect at{cx, cy, 0, 0};
  DrawText(l->Shown(), px, l->color, TextAlign::Center, l->outline, l->outlineColor, at, false);
}

void Renderer::DrawUI() {
  Engine::Get().ui().CollectDrawList(drawList_);
  for (GameObject* o : drawList_) {
    auto* rect = o->GetComponent<UIRect>();
    if (!rect || !rect->enabled()) continue;
    // Motion's alphas and scales, composed from the canvas down: a panel fading or growing in
    // takes its contents with it (taps hit the same rectangle).
    const float alpha = std::clamp(rect->ScreenAlpha(), 0.0f, 1.0f);
    if (alpha <= 0) continue;
    const float scale = rect->ScreenScale();
    if (scale <= 0.001f) continue;
    const Rect r = rect->ScreenRect();
    bool dim = IsDimmed(o);
    if (auto* img = o->GetComponent<Image>(); img && img->enabled()) {
      if (img->sprite.empty() && o->GetComponent<Button>()) DrawButtonShadow(img, r, dim, scale, alpha);
      DrawImage(img, r, dim, scale, alpha);
    }
    if (auto* sl = o->GetComponent<Slider>(); sl && sl->enabled()) DrawSlider(sl, r, dim, scale, alpha);
    if (auto* l = o->GetComponent<Label>(); l && l->enabled() && !l->text.empty()) {
      Color c = dim ? Dimmed(l->color) : l->color;
      Color oc = dim ? Dimmed(l->outlineColor) : l->outlineColor;
      c.a *= alpha;
      if (c.a > 0) DrawText(l->Shown(), l->fontSize, c, l->align, l->outline, oc, r, true, scale);
    }
  }
}

void Renderer::DrawButtonShadow(const Image* img, const Rect& r, bool dim, float scale, float alpha) {
  // A button's plate stands out of any background, its own colour included: a soft shadow
  // under it, two layers a little lower and wider than the plate. Greyed buttons sit flatter.
  // (A button fading in keeps the threshold on its own colour, so its shadow fades with it.)
  float a = img->color.a * (dim ? 0.35f : 1.0f);
  if (a < 0.3f || r.w <= 0 || r.h <= 0) return;
  a *= alpha;
  float drop = std::clamp(std::min(r.w, r.h) / scale * 0.05f, 4.0f, 12.0f) * scale;
  float radius = img->cornerRadius * scale;
  FillRoundRect(r.cx(), r.cy() + drop * 1.4f, r.w + 6 * scale, r.h + 4 * scale, radius + 3 * scale, 0,
                ToSdl({0, 0, 0, 0.10f * a}));
  FillRoundRect(r.cx(), r.cy() + drop, r.w, r.h, radius, 0, ToSdl({0, 0, 0, 0.22f * a}));
}

void Renderer::DrawImage(const Image* img, const Rect& r, bool dim, float scale, float alpha) {
  Color c = dim ? Dimmed(img->color) : img->color;
  c.a *= alpha;
  if (r.w <= 0 || r.h <= 0) return;
  const SpriteTex* tex = img->sprite.empty() ? nullptr : Sprite(img->sprite);
  if (tex) {
    float w = r.w, h = r.h;
    if (img->preserveAspect && tex->w > 0 && tex->h > 0) {
      float s = std::min(r.w / static_cast<float>(tex->w), r.h / static_cast<float>(tex->h));
      w = tex->w * s;
      h = tex->h * s;
    }
    if (c.a > 0) DrawTexture(tex->tex, r.cx(), r.cy(), w, h, 0, false, false, ToSdl(c));
  } else if (c.a > 0) {
    FillRoundRect(r.cx(), r.cy(), r.w, r.h, img->cornerRadius * scale, 0, ToSdl(c));
  }
  if (img->outlineWidth > 0 && img->outlineColor.a > 0) {
    Color oc = dim ? Dimmed(img->outlineColor) : img->outlineColor;
    oc.a *= alpha;
    StrokeRoundRect(r, img->cornerRadius * scale, img->outlineWidth * scale, ToSdl(oc));
  }
}

void Renderer::DrawSlider(const Slider* s, const Rect& r, bool dim, float scale, float alpha) {
  if (r.w <= 0 || r.h <= 0) return;
  float range = s->maxValue - s->minValue;
  float t = range != 0 ? std::clamp((s->value() - s->minValue) / range, 0.0f, 1.0f) : 0;
  float thick = std::min(r.h, std::max(10.0f * scale, r.h * 0.36f));
  float y = r.cy();
  auto col = [dim, alpha](Color c) {
    Color out = dim ? Dimmed(c) : c;
    out.a *= alpha;
    return ToSdl(out);
  };
  FillRoundRect(r.cx(), y, r.w, thick, thick * 0.5f, 0, col(s->trackColor));
  float fillW = r.w * t;
  if (fillW >= 1) FillRoundRect(r.x + fillW * 0.5f, y, fillW, thick, std::min(thick, fillW) * 0.5f, 0, col(s->fillColor));
  if (s->showHandle) {
    float d = std::min(r.h, thick * 2.2f);
    float hx = r.x + fillW;
    FillRoundRect(hx, y + 2 * scale, d, d, d * 0.5f, 0, col({0, 0, 0, 0.25f}));  // a soft shadow
    FillRoundRect(hx, y, d, d, d * 0.5f, 0, col(Color::White()));
    Rect ring{hx - d * 0.5f, y - d * 0.5f, d, d};
    StrokeRoundRect(ring, d * 0.5f, std::max(2.0f * scale, d * 0.08f), col({0.15f, 0.15f, 0.2f, 0.6f}));
  }
}

void Renderer::ShowToast(const std::string& text, double now, double seconds) {
  toast_ = text;
  toastFrom_ = now;
  toastUntil_ = now + seconds;
}

void Renderer::DrawToast(double now) {
  if (toast_.empty() || now >= toastUntil_) return;
  // Fades in and out over a quarter second.
  float a = static_cast<float>(std::min({1.0, (now - toastFrom_) / 0.25 + 0.2, (toastUntil_ - now) / 0.25}));
  a = std::clamp(a, 0.0f, 1.0f);
  Rect box{60, kH - 250, kW - 120, 120};
  FillRoundRect(box.cx(), box.cy(), box.w, box.h, 36, 0, ToSdl({0.08f, 0.08f, 0.12f, 0.82f * a}));
  Rect text{box.x + 36, box.y, box.w - 72, box.h};
  DrawText(toast_, 38, {1, 1, 1, a}, TextAlign::Center, 0, Color::Black(), text, true);
}

// --- primitives --------------------------------------------------------------------------------

void Renderer::Contour(float hw, float hh, float radius, int segments, std::vector<ContourPoint>& out,
                       bool sharpCorners) const {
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

void Renderer::FillRoundRect(float cx, float cy, float w, float h, float radius, float angleDeg, SDL_Color c) {
  if (w <= 0 || h <= 0 || c.a == 0) return;
  // From here on in the target's pixels.
  cx = PX(cx);
  cy = PY(cy);
  w *= s_;
  h *= s_;
  radius *= s_;
  float hw = w * 0.5f, hh = h * 0.5f;
  if (radius < 0.5f && angleDeg == 0) {
    // A plain upright box (the full-screen shades): a rectangle fill, much cheaper than
    // triangles for a software renderer, and on whole pixels as the canvas lays it out.
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_FRect box{cx - hw, cy - hh, w, h};
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);  // the same pixels, no blending
    SDL_RenderFillRectF(r_, &box);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    return;
  }
  if (angleDeg == 0 && plateTextures_) {
    // Upright plates (all of the UI's) are copies of a texture per corner radius.
    // Half a pixel up and left: where SDL's rasteriser puts the same plate drawn as triangles
    // (it samples a pixel at its lower right corner), so that both ways draw one picture.
    if (plates_.Fill(cx - hw - 0.5f, cy - hh - 0.5f, cx + hw - 0.5f, cy + hh - 0.5f, radius, c)) return;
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
  SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void Renderer::StrokeRoundRect(const Rect& canvasRect, float radius, float width, SDL_Color c) {
  if (canvasRect.w <= 0 || canvasRect.h <= 0 || c.a == 0) return;
  const Rect r{PX(canvasRect.x), PY(canvasRect.y), canvasRect.w * s_, canvasRect.h * s_};
  radius *= s_;
  width *= s_;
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
  SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void Renderer::DrawTexture(SDL_Texture* tex, float cx, float cy, float w, float h, float angleDeg, bool flipX,
                           bool flipY, SDL_Color c) {
  cx = PX(cx);
  cy = PY(cy);
  w *= s_;
  h *= s_;
  if (software_ && angleDeg == 0 && !flipX && !flipY) {
    // SDL's software renderer scales a blended picture through a temporary surface on every
    // copy. A picture drawn at one size frame after frame is scaled once and copied one to
    // one (the same pixels: the same scaling, done ahead).
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    if (SDL_Texture* scaled = Prescaled(tex, iw, ih)) {
      SDL_SetTextureColorMod(scaled, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(scaled, c.a);
      SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, static_cast<float>(iw), static_cast<float>(ih)};
      SDL_RenderCopyF(r_, scaled, nullptr, &dst);
      return;
    }
  }
  CopyPx(tex, cx, cy, w, h, angleDeg, flipX, flipY, c);
}

void Renderer::DropScaled(Scaled& sc) {
  // Only a size that got its copy counts towards the bounds.
  if (!sc.tex) return;
  SDL_DestroyTexture(sc.tex);
  sc.tex = nullptr;
  scaledPixels_ -= static_cast<size_t>(sc.w) * static_cast<size_t>(sc.h);
  --scaledCount_;
}

SDL_Texture* Renderer::Prescaled(SDL_Texture* tex, int w, int h) {
  int tw = 0, th = 0;
  if (w <= 0 || h <= 0 || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) return nullptr;
  if (tw == w && th == h) return nullptr;  // already one to one
  const uint64_t key = (reinterpret_cast<uintptr_t>(tex) * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(w) << 32) ^ static_cast<uint64_t>(h);
  auto it = scaled_.find(key);
  if (it != scaled_.end() && (it->second.source != tex || it->second.w != w || it->second.h != h)) {
    DropScaled(it->second);
    scaled_.erase(it);
    it = scaled_.end();
  }
  if (it == scaled_.end()) {
    // Seen once: drawn the usual way. A size that is drawn again in the next frame (not one
    // step of a size in motion) gets its copy.
    if (scaled_.size() >= 4 * kMaxScaled) {
      // Sizes seen in passing (a picture growing or shrinking) are forgotten.
      for (auto s = scaled_.begin(); s != scaled_.end();) {
        if (!s->second.tex && s->second.lastUsed + 1 < stamp_) s = scaled_.erase(s);
        else ++s;
      }
    }
    scaled_.emplace(key, Scaled{tex, nullptr, w, h, stamp_, stamp_});
    return nullptr;
  }
  Scaled& sc = it->second;
  const uint64_t seen = sc.lastUsed;
  sc.lastUsed = stamp_;
  if (sc.tex) return sc.tex;
  if (seen + 1 < stamp_ || sc.firstSeen == stamp_) return nullptr;
  // Room first: past either bound the copies not drawn in this frame go, oldest first.
  const size_t area = static_cast<size_t>(w) * static_cast<size_t>(h);
  while (scaledCount_ >= kMaxScaled || scaledPixels_ + area > kMaxScaledPixels) {
    auto oldest = scaled_.end();
    for (auto s = scaled_.begin(); s != scaled_.end(); ++s)
      if (s->second.tex && s->second.lastUsed < stamp_ &&
          (oldest == scaled_.end() || s->second.lastUsed < oldest->second.lastUsed))
        oldest = s;
    if (oldest == scaled_.end()) return nullptr;
    DropScaled(oldest->second);
  }
  SDL_Texture* out = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!out) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_Rect clip;
  const bool clipped = SDL_RenderIsClipEnabled(r_);
  if (clipped) SDL_RenderGetClipRect(r_, &clip);
  Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureColorMod(tex, &cr, &cg, &cb);
  SDL_GetTextureAlphaMod(tex, &ca);
  SDL_GetTextureBlendMode(tex, &mode);
  SDL_SetRenderTarget(r_, out);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  const SDL_Rect all{0, 0, w, h};
  const bool ok = SDL_RenderCopy(r_, tex, nullptr, &all) == 0;
  SDL_SetTextureBlendMode(tex, mode);
  SDL_SetTextureColorMod(tex, cr, cg, cb);
  SDL_SetTextureAlphaMod(tex, ca);
  SDL_SetRenderTarget(r_, before);
  if (clipped) SDL_RenderSetClipRect(r_, &clip);
  if (!ok) {
    SDL_DestroyTexture(out);
    return nullptr;
  }
  SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
  sc.tex = out;
  scaledPixels_ += area;
  ++scaledCount_;
  return out;
}

void Renderer::CopyPx(SDL_Texture* tex, float cx, float cy, float w, float h, float angleDeg, bool flipX, bool flipY,
                      SDL_Color c) {
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (angleDeg == 0 && flip == 0) SDL_RenderCopyF(r_, tex, nullptr, &dst);
  else SDL_RenderCopyExF(r_, tex, nullptr, &dst, angleDeg, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// --- text --------------------------------------------------------------------------------------

void Renderer::DrawText(const std::string& text, float pixelSize, Color color, TextAlign align, float outline,
                        Color outlineColor, const Rect& canvasBox, bool fit, float drawScale) {
  if (!fontOk_) return;
  // Glyphs are made at the target's pixel size, so the layout below is in its pixels.
  const Rect box{PX(canvasBox.x), PY(canvasBox.y), canvasBox.w * s_, canvasBox.h * s_};
  int size = std::clamp(static_cast<int>(std::lround(pixelSize * s_)), 4, 400);
  int stroke = outline > 0 ? std::clamp(static_cast<int>(std::lround(outline * s_)), 1, 24) : 0;
  TTF_Font* font = Font(size, 0);
  if (!font) return;
  float lineSkip = static_cast<float>(TTF_FontLineSkip(font));
  float lineHeight = static_cast<float>(TTF_FontHeight(font));

  // Lines with a digit (scores, timers, "+N Coins": the texts that change) are copies from the
  // glyph atlas of this size; fixed texts are whole cached lines.
  lines_.clear();
  quads_.clear();
  float widest = 0;
  std::string_view all(text);
  for (size_t start = 0;;) {
    size_t end = all.find('\n', start);
    std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    LineDraw ld;
    if (!line.empty()) {
      if (glyphAtlas_ && line.find_first_of("0123456789") != std::string_view::npos &&
          LayoutGlyphs(line, size, stroke, ld)) {
      } else if (TextLine* tl = Line(line, size, stroke)) {
        ld.cached = tl;
        ld.w = tl->w;
      }
    }
    lines_.push_back(ld);
    widest = std::max(widest, static_cast<float>(ld.w));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A widget scaling (a panel popping in) draws its glyphs scaled, at the size they were made:
  // no new font, line or atlas for each step of the motion.
  float scale = drawScale;
  if (fit && box.w > 0 && widest * scale > box.w) {
    // Shrunk to fit: glyph copies scaled one by one would each round on their own, so these
    // lines are drawn whole (cached, and bounded like every line).
    widest = 0;
    size_t lineStart = 0;
    for (LineDraw& ld : lines_) {
      size_t end = all.find('\n', lineStart);
      if (ld.atlas) {
        std::string_view line = all.substr(lineStart, end == std::string_view::npos ? std::string_view::npos : end - lineStart);
        ld = LineDraw();
        if (TextLine* tl = Line(line, size, stroke)) {
          ld.cached = tl;
          ld.w = tl->w;
        }
      }
      widest = std::max(widest, static_cast<float>(ld.w));
      lineStart = end == std::string_view::npos ? all.size() : end + 1;
    }
    scale = widest * drawScale > box.w ? box.w / widest : drawScale;
  }
  float total = (static_cast<float>(lines_.size()) - 1) * lineSkip + lineHeight;
  float y = box.cy() - total * scale * 0.5f;
  SDL_Color fill = ToSdl(color);
  Color oc = outlineColor;
  oc.a *= color.a;
  SDL_Color strokeColor = ToSdl(oc);
  size_t lineStart = 0;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const LineDraw& ld = lines_[li];
    float w = static_cast<float>(ld.w) * scale;
    float x = align == TextAlign::Left ? box.x : align == TextAlign::Right ? box.x + box.w - w : box.cx() - w * 0.5f;
    if (const TextLine* tl = ld.cached) {
      float h = static_cast<float>(tl->h) * scale;
      if (tl->stroke && strokeColor.a > 0) {
        float so = static_cast<float>(tl->outline) * scale;
        float sw = static_cast<float>(tl->sw) * scale, sh = static_cast<float>(tl->sh) * scale;
        CopyPx(tl->stroke, x - so + sw * 0.5f, y - so + sh * 0.5f, sw, sh, 0, false, false, strokeColor);
      }
      CopyPx(tl->fill, x + w * 0.5f, y + h * 0.5f, w, h, 0, false, false, fill);
    } else if (ld.atlas) {
      DrawGlyphs(lines_[li], lineStart, all, x, y, scale, size, stroke, fill, strokeColor);
    }
    y += lineSkip * scale;
    lineStart = all.find('\n', lineStart);
    lineStart = lineStart == std::string_view::npos ? all.size() : lineStart + 1;
  }
}

bool Renderer::LayoutGlyphs(std::string_view line, int size, int stroke, LineDraw& ld) {
  GlyphAtlas* atlas = Atlas(size, 0);
  GlyphAtlas* outline = stroke > 0 ? Atlas(size, stroke) : nullptr;
  if (!atlas || (stroke > 0 && !outline)) return false;
  ld.atlas = atlas;
  ld.strokeAtlas = outline;
  ld.fillBegin = quads_.size();
  if (!atlas->Layout(line, quads_, ld.w)) return false;
  ld.fillEnd = quads_.size();
  ld.generation = atlas->generation();
  if (outline) {
    // The outline's glyphs sit on the fill's, `stroke` pixels up and left (they are that much
    // larger on every side).
    int ignored = 0;
    ld.strokeBegin = quads_.size();
    if (!outline->Layout(line, quads_, ignored) || quads_.size() - ld.strokeBegin != ld.fillEnd - ld.fillBegin) {
      quads_.resize(ld.strokeBegin);
      ld.strokeAtlas = nullptr;
    } else {
      for (size_t k = 0; k < ld.fillEnd - ld.fillBegin; ++k) {
        quads_[ld.strokeBegin + k].x = quads_[ld.fillBegin + k].x - stroke;
        quads_[ld.strokeBegin + k].y = -stroke;
      }
      ld.strokeGeneration = outline->generation();
    }
    ld.strokeEnd = quads_.size();
  }
  return true;
}

void Renderer::DrawGlyphs(LineDraw& ld, size_t lineStart, std::string_view all, float x, float y, float scale,
                          int size, int stroke, SDL_Color fill, SDL_Color strokeColor) {
  // A later line of this text may have filled a page and cleared it: lay this one out again.
  if (ld.atlas->generation() != ld.generation ||
      (ld.strokeAtlas && ld.strokeAtlas->generation() != ld.strokeGeneration)) {
    size_t end = all.find('\n', lineStart);
    std::string_view line = all.substr(lineStart, end == std::string_view::npos ? std::string_view::npos : end - lineStart);
    if (!LayoutGlyphs(line, size, stroke, ld)) return;
  }
  auto copy = [&](GlyphAtlas* atlas, size_t begin, size_t end, SDL_Color c) {
    SDL_Texture* tex = atlas->texture();
    if (!tex || c.a == 0) return;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    for (size_t k = begin; k < end; ++k) {
      const GlyphAtlas::Quad& q = quads_[k];
      SDL_FRect dst{x + static_cast<float>(q.x) * scale, y + static_cast<float>(q.y) * scale,
                    static_cast<float>(q.src.w) * scale, static_cast<float>(q.src.h) * scale};
      SDL_RenderCopyF(r_, tex, &q.src, &dst);
    }
  };
  if (ld.strokeAtlas) copy(ld.strokeAtlas, ld.strokeBegin, ld.strokeEnd, strokeColor);
  copy(ld.atlas, ld.fillBegin, ld.fillEnd, fill);
}

GlyphAtlas* Renderer::Atlas(int size, int outline) {
  const int key = size * 64 + outline;
  TTF_Font* font = Font(size, outline);
  if (!font) return nullptr;
  auto it = atlases_.find(key);
  if (it == atlases_.end()) {
    // Over the bound, the atlases not used in this frame go, the least recently used first.
    int pageW = 0, pageH = 0;
    GlyphAtlas::PageSize(font, pageW, pageH);
    const size_t page = static_cast<size_t>(pageW) * static_cast<size_t>(pageH) * 4;
    for (;;) {
      size_t bytes = 0;
      auto oldest = atlases_.end();
      for (auto a = atlases_.begin(); a != atlases_.end(); ++a) {
        bytes += a->second.bytes();
        if (a->second.lastUsed < stamp_ && (oldest == atlases_.end() || a->second.lastUsed < oldest->second.lastUsed))
          oldest = a;
      }
      if ((atlases_.size() < kMaxAtlases && bytes + page <= kMaxAtlasBytes) || oldest == atlases_.end()) break;
      atlases_.erase(oldest);
    }
    it = atlases_.try_emplace(key).first;
    it->second.Open(r_, font);
  }
  it->second.lastUsed = stamp_;
  return &it->second;
}

TTF_Font* Renderer::Font(int size, int outline) {
  int key = size * 64 + outline;
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.lastUsed = stamp_;
    return it->second.font;
  }
  if (fonts_.size() >= kMaxFonts) {
    auto oldest = fonts_.end();
    for (auto f = fonts_.begin(); f != fonts_.end(); ++f)
      if (f->second.lastUsed < stamp_ && (oldest == fonts_.end() || f->second.lastUsed < oldest->second.lastUsed))
        oldest = f;
    if (oldest != fonts_.end()) {
      atlases_.erase(oldest->first);  // its glyphs were made with that font
      TTF_CloseFont(oldest->second.font);
      fonts_.erase(oldest);
    }
  }
  TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), size);
  if (!font) {
    if (!fontWarned_) Log::Write("Font could not be opened: " + fontFile_ + " (" + TTF_GetError() + "); text is skipped.");
    fontWarned_ = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  if (outline > 0) TTF_SetFontOutline(font, outline);
  fonts_[key] = {font, stamp_};
  return font;
}

Renderer::TextLine* Renderer::Line(std::string_view text, int size, int outline) {
  uint64_t key = HashText(text, size, outline);
  auto it = texts_.find(key);
  if (it != texts_.end() && it->second.text == text && it->second.size == size && it->second.outline == outline) {
    it->second.lastUsed = stamp_;
    return &it->second;
  }
  if (it != texts_.end()) {  // a hash collision: the newer text takes the slot
    textPixels_ -= static_cast<size_t>(it->second.w * it->second.h + it->second.sw * it->second.sh);
    if (it->second.fill) SDL_DestroyTexture(it->second.fill);
    if (it->second.stroke) SDL_DestroyTexture(it->second.stroke);
    texts_.erase(it);
  }
  EvictText();

  // Glyphs are drawn white and tinted when drawn, so a colour or alpha that changes every frame
  // (a fading label) reuses the same textures.
  lineBuf_.assign(text.data(), text.size());
  TTF_Font* font = Font(size, 0);
  if (!font) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* fill = TTF_RenderUTF8_Blended(font, lineBuf_.c_str(), white);
  if (!fill) return nullptr;
  TextLine tl;
  tl.text = lineBuf_;
  tl.size = size;
  tl.outline = outline;
  tl.w = fill->w;
  tl.h = fill->h;
  tl.fill = SDL_CreateTextureFromSurface(r_, fill);
  SDL_FreeSurface(fill);
  if (!tl.fill) return nullptr;
  SDL_SetTextureBlendMode(tl.fill, SDL_BLENDMODE_BLEND);
  if (outline > 0) {
    if (TTF_Font* of = Font(size, outline)) {
      if (SDL_Surface* s = TTF_RenderUTF8_Blended(of, lineBuf_.c_str(), white)) {
        tl.sw = s->w;
        tl.sh = s->h;
        tl.stroke = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
        if (tl.stroke) SDL_SetTextureBlendMode(tl.stroke, SDL_BLENDMODE_BLEND);
      }
    }
  }
  tl.lastUsed = stamp_;
  textPixels_ += static_cast<size_t>(tl.w * tl.h + tl.sw * tl.sh);
  auto [slot, inserted] = texts_.emplace(key, std::move(tl));
  (void)inserted;
  return &slot->second;
}

void Renderer::EvictText() {
  // Drops the least recently used lines while over either bound; never one drawn this frame.
  while (texts_.size() >= kMaxTextLines || textPixels_ > kMaxTextPixels) {
    auto oldest = texts_.end();
    for (auto t = texts_.begin(); t != texts_.end(); ++t)
      if (t->second.lastUsed < stamp_ && (oldest == texts_.end() || t->second.lastUsed < oldest->second.lastUsed))
        oldest = t;
    if (oldest == texts_.end()) return;
    textPixels_ -= static_cast<size_t>(oldest->second.w * oldest->second.h + oldest->second.sw * oldest->second.sh);
    if (oldest->second.fill) SDL_DestroyTexture(oldest->second.fill);
    if (oldest->second.stroke) SDL_DestroyTexture(oldest->second.stroke);
    texts_.erase(oldest);
  }
}

// --- sprites and pictures ----------------------------------------------------------------------

const Renderer::SpriteTex* Renderer::Sprite(const std::string& name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    SpriteTex st;
    std::string file = Resources::assetRoot() + "/sprites/" + name + ".png";
    if (SDL_Surface* s = IMG_Load(file.c_str())) {
      st.w = s->w;
      st.h = s->h;
      st.tex = SDL_CreateTextureFromSurface(r_, s);
      SDL_FreeSurface(s);
      if (st.tex) SDL_SetTextureBlendMode(st.tex, SDL_BLENDMODE_BLEND);
    }
    if (!st.tex) Log::Write("Sprite not found: " + file + " (a plain box is drawn instead).");
    it = sprites_.emplace(name, st).first;
  }
  return it->second.tex ? &it->second : nullptr;
}

namespace {

// An SDL stream that appends everything written to it to a byte vector.
size_t SDLCALL AppendToVector(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size * count);
  return count;
}
int SDLCALL CloseVectorStream(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}
// A write-only stream: it cannot tell its size, seek or be read.
Sint64 SDLCALL NoSize(SDL_RWops*) { return -1; }
Sint64 SDLCALL NoSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t SDLCALL NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

}  // namespace

bool Renderer::EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png, std::string& error) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    error = std::string("no memory for the picture (") + SDL_GetError() + ")";
    return false;
  }
  // SDL_AllocRW leaves every member but the type unset.
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = NoSize;
  rw->seek = NoSeek;
  rw->read = NoRead;
  rw->write = AppendToVector;
  rw->close = CloseVectorStream;
  rw->hidden.unknown.data1 = &png;
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
    error = std::string("the picture cannot be encoded (") + IMG_GetError() + ")";
    return false;
  }
  return true;
}

bool Renderer::ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  if (!r_) {
    error = "nothing has been drawn";
    return false;
  }
  int x0 = std::clamp(static_cast<int>(std::floor(canvasRect.x)), 0, Screen::width);
  int y0 = std::clamp(static_cast<int>(std::floor(canvasRect.y)), 0, Screen::height);
  int x1 = std::clamp(static_cast<int>(std::ceil(canvasRect.x + canvasRect.w)), 0, Screen::width);
  int y1 = std::clamp(static_cast<int>(std::ceil(canvasRect.y + canvasRect.h)), 0, Screen::height);
  if (x1 <= x0 || y1 <= y0) {
    error = "the rectangle lies outside the screen";
    return false;
  }
  SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
  NoLogicalSize pixels(r_);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) {
    error = std::string("no memory for the picture (") + SDL_GetError() + ")";
    return false;
  }
  bool ok = SDL_RenderReadPixels(r_, &rect, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) == 0;
  if (!ok) error = std::string("the frame cannot be read (") + SDL_GetError() + ")";
  // Encoded in memory: the caller writes it with checked writes (the image library's own file
  // writes do not report a full disk).
  png.clear();
  if (ok && !EncodePng(s, png, error)) ok = false;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace sf
