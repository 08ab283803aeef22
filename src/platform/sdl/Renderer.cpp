#include "platform/sdl/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/render/Effects.h"
#include "platform/render/Render.h"
#include "platform/sdl/DrawColor.h"
#include "platform/sdl/PictureWriter.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {
constexpr float kW = kCanvasWidth;
constexpr float kH = kCanvasHeight;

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
}  // namespace

Renderer::~Renderer() { Close(); }

bool Renderer::Open(SDL_Renderer* sdl, std::string& error, bool requireFont) {
  r_ = sdl;
  IMG_Init(IMG_INIT_PNG);
  batch_.Open(sdl);
  if (!text_.Open(sdl, &batch_, error, requireFont)) return false;
  shapes_.Open(sdl, &batch_);
  sprites_.Open(sdl, &batch_);
  world_.reserve(256);
  worldLabels_.reserve(64);
  drawList_.reserve(256);
  return true;
}

void Renderer::Close() {
  shapes_.Close();
  sprites_.Close();
  text_.Close();
  bgBands_.clear();
  bgKey_ = 0xFFFFFFFFu;
  r_ = nullptr;
}

// --- the frame ---------------------------------------------------------------------------------

void Renderer::Draw(double now) {
  if (!r_ || !Engine::Exists()) return;
  // A frame whose digest was just taken keeps its stamp: it is the same frame.
  if (!signed_) ++stamp_;
  signed_ = false;
  Pass(now);
}

uint64_t Renderer::Signature(double now) {
  if (!r_ || !Engine::Exists()) return 0;
  ++stamp_;
  signed_ = true;
  batch_.BeginRecord();
  Pass(now);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r_, &ow, &oh);
  return batch_.EndRecord() ^ (static_cast<uint64_t>(ow) << 40) ^ (static_cast<uint64_t>(oh) << 20);
}

void Renderer::Pass(double now) {
  NoLogicalSize pixels(r_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  // One scale from the reference canvas to the target's pixels, the canvas centred: bars on the
  // long sides of any other shape. Everything but the background stays inside the canvas.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
  px_.w = ow;
  px_.h = oh;
  px_.s = std::min(static_cast<float>(ow) / kW, static_cast<float>(oh) / kH);
  px_.ox = std::round((static_cast<float>(ow) - kW * px_.s) * 0.5f);
  px_.oy = std::round((static_cast<float>(oh) - kH * px_.s) * 0.5f);
  batch_.ResetCount();
  shapes_.Begin(px_);
  text_.Begin(px_, stamp_);
  sprites_.Begin(px_, stamp_);

  // World pass: background, sprites and particles by sorting order, then world text.
  Camera* cam = Camera::main();
  DrawBackground(cam);
  const SDL_Rect canvas{static_cast<int>(px_.ox), static_cast<int>(px_.oy), static_cast<int>(std::lround(kW * px_.s)),
                        static_cast<int>(std::lround(kH * px_.s))};
  const bool clip = canvas.w < ow || canvas.h < oh;
  canvasClip_ = canvas;
  clipped_ = clip;
  if (clip) batch_.Clip(&canvas);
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
  if (clip) batch_.Clip(nullptr);
  batch_.Flush();
  drawCalls_ = batch_.calls();
}

void Renderer::DrawBackground(const Camera* cam) {
  if (!cam) {
    batch_.Clear(SDL_Color{24, 24, 30, 255});
    return;
  }
  // A soft vertical gradient through the camera's colour over the whole target, bars included:
  // lighter at the top, darker at the bottom, the exact colour across the middle.
  Color bg = cam->backgroundColor;
  bg.a = 1;
  const Color topC = Lerp(bg, Color::White(), 0.10f), botC = Lerp(bg, Color::Black(), 0.16f);
  if (batch_.batching()) {
    // Accelerated: two opaque shaded quads, top to middle and middle to bottom (the colour at
    // each pixel's centre is the same ramp's), where the rows' bands would cost a fill each.
    const float w = static_cast<float>(px_.w), h = static_cast<float>(px_.h), mid = h * 0.5f;
    const SDL_Color t = ToSdl(topC), m = ToSdl(bg), b = ToSdl(botC);
    bgVerts_.assign({{{0, 0}, t, {0, 0}},
                     {{w, 0}, t, {0, 0}},
                     {{w, mid}, m, {0, 0}},
                     {{0, mid}, m, {0, 0}},
                     {{0, h}, b, {0, 0}},
                     {{w, h}, b, {0, 0}}});
    bgIndices_.assign({0, 1, 2, 0, 2, 3, 3, 2, 5, 3, 5, 4});
    batch_.Triangles(bgVerts_, bgIndices_, true);
    return;
  }
  // Software: made once per colour and target height as bands of rows of one colour (a few
  // dozen), each drawn as one opaque fill: no texture, nothing to blend.
  SDL_Color mid = ToSdl(bg);
  const uint32_t key = (uint32_t{mid.r} << 16) | (uint32_t{mid.g} << 8) | mid.b;
  if (key != bgKey_ || bgH_ != px_.h) {
    bgKey_ = key;
    bgH_ = px_.h;
    bgBands_.clear();
    for (int y = 0; y < px_.h; ++y) {
      float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(px_.h);
      Color c = t < 0.5f ? Lerp(topC, bg, t * 2) : Lerp(bg, botC, t * 2 - 1);
      SDL_Color sc = ToSdl(c);
      const uint32_t rgb = (uint32_t{sc.r} << 16) | (uint32_t{sc.g} << 8) | sc.b;
      if (bgBands_.empty() || bgBands_.back().rgb != rgb) bgBands_.push_back({y, 1, rgb});
      else ++bgBands_.back().rows;
    }
  }
  for (const BgBand& band : bgBands_) {
    const SDL_Color c{static_cast<Uint8>(band.rgb >> 16), static_cast<Uint8>(band.rgb >> 8), static_cast<Uint8>(band.rgb),
                      255};
    batch_.Fill(SDL_Rect{0, band.y, px_.w, band.rows}, c);
  }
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
  const SpriteTextures::Sprite* tex = s->sprite.empty() ? nullptr : sprites_.Get(s->sprite);
  if (tex == &SpriteTextures::kNotMadeYet) return;
  if (tex) sprites_.Draw(*tex, cx, cy, w, h, angle, flipX, flipY, ToSdl(s->color));
  else shapes_.FillRoundRect(cx, cy, w, h, 0.18f * std::min(w, h), angle, ToSdl(s->color));
}

void Renderer::DrawBurst(const ParticleBurst* b) {
  const SpriteTextures::Sprite* tex = b->sprite.empty() ? nullptr : sprites_.Get(b->sprite);
  if (tex == &SpriteTextures::kNotMadeYet) return;
  for (const ParticleBurst::Particle& p : b->particles()) {
    float size = b->SizeOf(p) * ppu_;
    if (size < 0.5f) continue;
    float cx = kW * 0.5f + (p.position.x - camX_) * ppu_;
    float cy = kH * 0.5f - (p.position.y - camY_) * ppu_;
    if (cx + size < 0 || cx - size > kW || cy + size < 0 || cy - size > kH) continue;
    SDL_Color c = ToSdl(b->ColorOf(p));
    if (c.a == 0) continue;
    if (tex) sprites_.Draw(*tex, cx, cy, size, size, -p.angle, false, false, c);
    else shapes_.FillRoundRect(cx, cy, size, size, size * 0.5f, 0, c);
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
  text_.Draw(l->Shown(), px, l->color, TextAlign::Center, l->outline, l->outlineColor, at, false);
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
      if (c.a > 0) text_.Draw(l->Shown(), l->fontSize, c, l->align, l->outline, oc, r, true, scale);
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
  shapes_.FillRoundRect(r.cx(), r.cy() + drop * 1.4f, r.w + 6 * scale, r.h + 4 * scale, radius + 3 * scale, 0,
                ToSdl({0, 0, 0, 0.10f * a}));
  shapes_.FillRoundRect(r.cx(), r.cy() + drop, r.w, r.h, radius, 0, ToSdl({0, 0, 0, 0.22f * a}));
}

void Renderer::DrawImage(const Image* img, const Rect& r, bool dim, float scale, float alpha) {
  Color c = dim ? Dimmed(img->color) : img->color;
  c.a *= alpha;
  if (img->fillsWindow && img->sprite.empty()) {
    FillWindow(ToSdl(c));
    return;
  }
  if (r.w <= 0 || r.h <= 0) return;
  const SpriteTextures::Sprite* tex = img->sprite.empty() ? nullptr : sprites_.Get(img->sprite);
  if (tex == &SpriteTextures::kNotMadeYet) return;
  if (tex) {
    float w = r.w, h = r.h;
    if (img->preserveAspect && tex->w > 0 && tex->h > 0) {
      float s = std::min(r.w / static_cast<float>(tex->w), r.h / static_cast<float>(tex->h));
      w = tex->w * s;
      h = tex->h * s;
    }
    if (c.a > 0) sprites_.Draw(*tex, r.cx(), r.cy(), w, h, 0, false, false, ToSdl(c));
  } else if (c.a > 0) {
    shapes_.FillRoundRect(r.cx(), r.cy(), r.w, r.h, img->cornerRadius * scale, 0, ToSdl(c));
  }
  if (img->outlineWidth > 0 && img->outlineColor.a > 0) {
    Color oc = dim ? Dimmed(img->outlineColor) : img->outlineColor;
    oc.a *= alpha;
    shapes_.StrokeRoundRect(r, img->cornerRadius * scale, img->outlineWidth * scale, ToSdl(oc));
  }
}

void Renderer::FillWindow(SDL_Color c) {
  if (c.a == 0) return;
  if (clipped_) batch_.Clip(nullptr);
  batch_.Fill(SDL_Rect{0, 0, px_.w, px_.h}, c);
  if (clipped_) batch_.Clip(&canvasClip_);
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
  shapes_.FillRoundRect(r.cx(), y, r.w, thick, thick * 0.5f, 0, col(s->trackColor));
  float fillW = r.w * t;
  if (fillW >= 1) shapes_.FillRoundRect(r.x + fillW * 0.5f, y, fillW, thick, std::min(thick, fillW) * 0.5f, 0, col(s->fillColor));
  if (s->showHandle) {
    float d = std::min(r.h, thick * 2.2f);
    float hx = r.x + fillW;
    shapes_.FillRoundRect(hx, y + 2 * scale, d, d, d * 0.5f, 0, col({0, 0, 0, 0.25f}));  // a soft shadow
    shapes_.FillRoundRect(hx, y, d, d, d * 0.5f, 0, col(Color::White()));
    Rect ring{hx - d * 0.5f, y - d * 0.5f, d, d};
    shapes_.StrokeRoundRect(ring, d * 0.5f, std::max(2.0f * scale, d * 0.08f), col({0.15f, 0.15f, 0.2f, 0.6f}));
  }
}

void Renderer::ShowToast(const std::string& text, double now, double seconds) {
  toast_ = text;
  toastFrom_ = now;
  toastUntil_ = now + seconds;
}

namespace {
// Near the top, under the wallet's row: clear of every screen's buttons (the game over's sit
// low on its card). As tall as its lines, so that none is drawn smaller.
Rect ToastBox(const std::string& text) {
  const float lines = static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
  return {40, 200, kW - 80, 80 + 50 * lines};
}
}  // namespace

bool Renderer::ToastCovers(float x, float y, double now) const {
  return !toast_.empty() && now < toastUntil_ && ToastBox(toast_).Contains(x, y);
}

void Renderer::DrawToast(double now) {
  if (toast_.empty() || now >= toastUntil_) return;
  // Fades in and out over a quarter second.
  float a = static_cast<float>(std::min({1.0, (now - toastFrom_) / 0.25 + 0.2, (toastUntil_ - now) / 0.25}));
  a = std::clamp(a, 0.0f, 1.0f);
  const Rect box = ToastBox(toast_);
  shapes_.FillRoundRect(box.cx(), box.cy(), box.w, box.h, 36, 0, ToSdl({0.08f, 0.08f, 0.12f, 0.82f * a}));
  Rect text{box.x + 36, box.y, box.w - 72, box.h};
  text_.Draw(toast_, 38, {1, 1, 1, a}, TextAlign::Center, 0, Color::Black(), text, true);
}

bool Renderer::ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  batch_.Flush();
  return ReadTargetPng(r_, canvasRect, png, error);
}

}  // namespace sf
