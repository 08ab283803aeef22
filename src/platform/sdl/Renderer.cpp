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
// The pages the sprites, plates and texts share on a renderer that batches: at most two of
// 2048 x 2048 (16 MB each); past them they start over, everything made again as drawn.
constexpr int kSharedPage = 2048;
constexpr size_t kSharedPages = 2;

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
  // One page holds what the screens draw (the sprites, plates, lines and glyphs in use), where
  // the renderer takes textures that large.
  SDL_RendererInfo info;
  int page = kSharedPage;
  if (SDL_GetRendererInfo(sdl, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
    page = std::min({page, info.max_texture_width, info.max_texture_height});
  shared_.Open(sdl, &batch_, page, SDL_ScaleModeLinear);
  shared_.StartSmall(page / 2, page / 4);
  shared_.SetMaxPages(kSharedPages);
  if (!text_.Open(sdl, &batch_, error, requireFont)) return false;
  text_.SetSharedPages(&shared_);
  shapes_.Open(sdl, &batch_);
  shapes_.SetSharedPages(&shared_);
  sprites_.Open(sdl, &batch_);
  sprites_.SetSharedPages(&shared_);
  still_.Open(sdl, &batch_);
  world_.reserve(256);
  worldLabels_.reserve(64);
  drawList_.reserve(256);
  return true;
}

void Renderer::SetSharedPages(int size, size_t pages) {
  shared_.Close();
  shared_.Open(r_, &batch_, size, SDL_ScaleModeLinear);
  shared_.StartSmall(size / 2, size / 4);
  shared_.SetMaxPages(pages);
}

void Renderer::Close() {
  still_.Close();
  shapes_.Close();
  sprites_.Close();
  text_.Close();
  shared_.Close();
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
  shared_.Tick();
  // A new scene shows other pictures: the shared pages are freed and hold only what it draws.
  if (const int scene = Engine::Get().activeSceneIndex(); scene != scene_) {
    scene_ = scene;
    shared_.StartOver();
  }
  // A picture (drawn into a texture, or by the offscreen software renderer) is drawn once: its
  // plates are made at once, not drawn as triangles until they hold.
  SDL_RendererInfo info;
  const bool picture = SDL_GetRenderTarget(r_) != nullptr ||
                       (SDL_GetRendererInfo(r_, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0);
  shapes_.Begin(px_, stamp_, picture);
  text_.Begin(px_, stamp_, SDL_GetRenderTarget(r_) != nullptr || !SDL_RenderGetWindow(r_));
  sprites_.Begin(px_, stamp_);

  // The UI is planned first: what it paints over solidly is not drawn under it.
  PlanUI();

  // World pass: background, sprites and particles by sorting order, then world text.
  Camera* cam = worldHidden_ ? nullptr : Camera::main();
  if (!worldHidden_) DrawBackground(cam);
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
    // Accelerated: opaque shaded quads, top to middle and middle to bottom (the colour at each
    // pixel's centre is the same ramp's), where the rows' bands would cost a fill each; around
    // the largest solid plate of the UI, which hides what would be painted under it.
    const float w = static_cast<float>(px_.w), h = static_cast<float>(px_.h), mid = h * 0.5f;
    auto ramp = [&](float y) {
      return ToSdl(y <= mid ? Lerp(topC, bg, mid > 0 ? y / mid : 0) : Lerp(bg, botC, (y - mid) / (h - mid)));
    };
    bgVerts_.clear();
    bgIndices_.clear();
    auto quad = [&](float x0, float x1, float y0, float y1) {
      for (const auto& [a, b] : {std::pair{y0, std::min(y1, mid)}, std::pair{std::max(y0, mid), y1}}) {
        if (b <= a || x1 <= x0) continue;
        const int first = static_cast<int>(bgVerts_.size());
        const SDL_Color ca = ramp(a), cb = ramp(b);
        bgVerts_.push_back({{x0, a}, ca, {0, 0}});
        bgVerts_.push_back({{x1, a}, ca, {0, 0}});
        bgVerts_.push_back({{x1, b}, cb, {0, 0}});
        bgVerts_.push_back({{x0, b}, cb, {0, 0}});
        bgIndices_.insert(bgIndices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
      }
    };
    SDL_Rect cut;
    const SDL_Rect all{0, 0, px_.w, px_.h};
    const SDL_Rect* hole = LargestCore(0);
    if (hole && SDL_IntersectRect(&all, hole, &cut)) {
      const float cx0 = static_cast<float>(cut.x), cx1 = static_cast<float>(cut.x + cut.w);
      const float cy0 = static_cast<float>(cut.y), cy1 = static_cast<float>(cut.y + cut.h);
      quad(0, w, 0, cy0);
      quad(0, cx0, cy0, cy1);
      quad(cx1, w, cy0, cy1);
      quad(0, w, cy1, h);
    } else {
      quad(0, w, 0, h);
    }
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
  const SDL_Rect* hole = LargestCore(0);
  for (const BgBand& band : bgBands_) {
    const SDL_Color c{static_cast<Uint8>(band.rgb >> 16), static_cast<Uint8>(band.rgb >> 8), static_cast<Uint8>(band.rgb),
                      255};
    batch_.FillAround(SDL_Rect{0, band.y, px_.w, band.rows}, hole, c);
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
  if (!cores_.empty()) {
    const SDL_Rect bounds{static_cast<int>(std::floor(px_.X(cx - reach))) - 1, static_cast<int>(std::floor(px_.Y(cy - reach))) - 1,
                          static_cast<int>(std::ceil(2 * reach * px_.s)) + 3, static_cast<int>(std::ceil(2 * reach * px_.s)) + 3};
    if (Hidden(bounds, 0)) return;
  }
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
    if (!cores_.empty()) {
      const SDL_Rect bounds{static_cast<int>(std::floor(px_.X(cx - size))) - 1, static_cast<int>(std::floor(px_.Y(cy - size))) - 1,
                            static_cast<int>(std::ceil(2 * size * px_.s)) + 3, static_cast<int>(std::ceil(2 * size * px_.s)) + 3};
      if (Hidden(bounds, 0)) continue;
    }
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
  // Made at the size the camera's zoom last held (or a step near it) and scaled meanwhile: no
  // glyphs made for each step of a zoom.
  const float made = text_.WorldPpu(ppu_);
  text_.Draw(l->Shown(), l->fontSize * made, l->color, TextAlign::Center, l->outline, l->outlineColor, at, false,
             ppu_ / made);
}

void Renderer::PlanUI() {
  Engine::Get().ui().CollectDrawList(drawList_);
  plan_.clear();
  cores_.clear();
  firstShown_ = 0;
  worldHidden_ = false;
  for (GameObject* o : drawList_) {
    auto* rect = o->GetComponent<UIRect>();
    if (!rect || !rect->enabled()) continue;
    // Motion's alphas and scales, composed from the canvas down: a panel fading or growing in
    // takes its contents with it (taps hit the same rectangle).
    const float alpha = std::clamp(rect->ScreenAlpha(), 0.0f, 1.0f);
    if (alpha <= 0) continue;
    const float scale = rect->ScreenScale();
    if (scale <= 0.001f) continue;
    UiItem item{o, alpha, scale, rect->ScreenRect(), IsDimmed(o), {}, false};
    const Rect& r = item.r;
    auto* img = o->GetComponent<Image>();
    if (img && !img->enabled()) img = nullptr;
    auto* sl = o->GetComponent<Slider>();
    if (sl && !sl->enabled()) sl = nullptr;
    auto* l = o->GetComponent<Label>();
    if (l && (!l->enabled() || l->text.empty())) l = nullptr;
    const bool plate = img && img->sprite.empty();
    Color c = img ? (item.dim ? Dimmed(img->color) : img->color) : Color{};
    c.a *= alpha;
    const bool opaque = plate && ToSdl(c).a == 255;
    if (plate && img->fillsWindow) {
      item.shade = !sl && !l && !o->GetComponent<Button>() && img->outlineWidth <= 0;
      if (opaque) {
        // An opaque full-window layer: nothing under it shows.
        firstShown_ = plan_.size();
        worldHidden_ = true;
        cores_.clear();
      }
    } else if (opaque && r.w > 0 && r.h > 0) {
      SDL_Rect core;
      if (shapes_.SolidCore(r.cx(), r.cy(), r.w, r.h, img->cornerRadius * scale, core)) cores_.push_back({plan_.size(), core});
    }
    // The pixels it may paint: its rectangle, its shadow below and beside it, a slider's handle
    // past the ends, a label's text and outline past a rectangle lower than a line.
    float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (plate && o->GetComponent<Button>()) {
      x0 -= 4 * scale;
      x1 += 4 * scale;
      y1 += 22 * scale;
    }
    if (sl) {
      x0 -= r.h;
      x1 += r.h;
      y0 -= 4 * scale;
      y1 += 4 * scale;
    }
    if (l) {
      int lines = 1;
      for (char ch : l->text) lines += ch == '\n';
      const float pad = l->outline * scale + 2;
      const float textH = static_cast<float>(lines) * l->fontSize * scale * 1.3f + 2 * pad;
      x0 -= pad;
      x1 += pad;
      if (textH > r.h) {
        y0 = std::min(y0, r.cy() - textH * 0.5f);
        y1 = std::max(y1, r.cy() + textH * 0.5f);
      }
    }
    const int bx = static_cast<int>(std::floor(px_.X(x0))) - 1, by = static_cast<int>(std::floor(px_.Y(y0))) - 1;
    item.bounds = {bx, by, static_cast<int>(std::ceil(px_.X(x1))) + 1 - bx, static_cast<int>(std::ceil(px_.Y(y1))) + 1 - by};
    plan_.push_back(item);
  }
}

bool Renderer::Hidden(const SDL_Rect& b, size_t from) const {
  for (const Core& core : cores_) {
    if (core.item < from) continue;
    const SDL_Rect& k = core.rect;
    if (b.x >= k.x && b.y >= k.y && b.x + b.w <= k.x + k.w && b.y + b.h <= k.y + k.h) return true;
  }
  return false;
}

const SDL_Rect* Renderer::LargestCore(size_t from) const {
  const SDL_Rect* best = nullptr;
  long bestArea = 0;
  for (const Core& core : cores_) {
    const long area = static_cast<long>(core.rect.w) * core.rect.h;
    if (core.item >= from && area > bestArea) {
      best = &core.rect;
      bestArea = area;
    }
  }
  return best;
}

void Renderer::DrawUI() {
  // Full-window layers one right after the other are painted as one: the same colour as the
  // second blended over the first.
  float shadeA = 0, shadeR = 0, shadeG = 0, shadeB = 0;  // premultiplied, 0..1
  size_t shadeNext = 0;  // the item after the waiting layer
  auto flushShade = [&] {
    if (shadeA <= 0) return;
    const auto u8 = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    FillWindow(SDL_Color{u8(shadeR / shadeA), u8(shadeG / shadeA), u8(shadeB / shadeA), u8(shadeA)}, LargestCore(shadeNext));
    shadeA = 0;
  };
  // On the software renderer in a window, the items that draw the same frame after frame come
  // from a layer drawn once (a full-window layer aside, which is merged with the next).
  bool layered = !batch_.batching() && !batch_.recording() && !counting_ && SDL_RenderGetWindow(r_) &&
                 !SDL_GetRenderTarget(r_);
  layerItems_.clear();
  layerIndex_.clear();
  for (size_t i = firstShown_; layered && i < plan_.size(); ++i) {
    const UiItem& item = plan_[i];
    const auto* img = item.o->GetComponent<Image>();
    if (item.shade || (img && img->enabled() && img->fillsWindow)) layered = false;
    if (Hidden(item.bounds, i + 1)) continue;
    layerItems_.push_back({item.o, item.bounds});
    layerIndex_.push_back(i);
  }
  if (layered) {
    still_.Draw(layerItems_, [this](size_t k) { DrawItem(layerIndex_[k]); }, clipped_ ? &canvasClip_ : nullptr, stamp_);
    return;
  }
  for (size_t i = firstShown_; i < plan_.size(); ++i) {
    const UiItem& item = plan_[i];
    if (Hidden(item.bounds, i + 1)) continue;
    GameObject* o = item.o;
    const bool dim = item.dim;
    const float alpha = item.alpha;
    if (item.shade) {
      const auto* img = o->GetComponent<Image>();
      Color c = dim ? Dimmed(img->color) : img->color;
      const SDL_Color sc = ToSdl({c.r, c.g, c.b, c.a * alpha});
      const float a = sc.a / 255.0f;
      shadeR = shadeR * (1 - a) + sc.r / 255.0f * a;
      shadeG = shadeG * (1 - a) + sc.g / 255.0f * a;
      shadeB = shadeB * (1 - a) + sc.b / 255.0f * a;
      shadeA = shadeA * (1 - a) + a;
      shadeNext = i + 1;
      continue;
    }
    flushShade();
    DrawItem(i);
  }
  flushShade();
}

void Renderer::DrawItem(size_t i) {
  const UiItem& item = plan_[i];
  GameObject* o = item.o;
  const Rect& r = item.r;
  const bool dim = item.dim;
  const float scale = item.scale, alpha = item.alpha;
  if (auto* img = o->GetComponent<Image>(); img && img->enabled()) {
    if (img->sprite.empty() && o->GetComponent<Button>()) DrawButtonShadow(img, r, dim, scale, alpha);
    if (img->fillsWindow && img->sprite.empty()) {
      Color c = dim ? Dimmed(img->color) : img->color;
      c.a *= alpha;
      FillWindow(ToSdl(c), LargestCore(i + 1));
    } else {
      DrawImage(img, r, dim, scale, alpha);
    }
  }
  if (auto* sl = o->GetComponent<Slider>(); sl && sl->enabled()) DrawSlider(sl, r, dim, scale, alpha);
  if (auto* l = o->GetComponent<Label>(); l && l->enabled() && !l->text.empty()) {
    Color c = dim ? Dimmed(l->color) : l->color;
    Color oc = dim ? Dimmed(l->outlineColor) : l->outlineColor;
    c.a *= alpha;
    if (c.a > 0) text_.Draw(l->Shown(), l->fontSize, c, l->align, l->outline, oc, r, true, scale);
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
  // The plate drawn next hides the shadow's middle where its own is solid.
  Color pc = dim ? Dimmed(img->color) : img->color;
  pc.a *= alpha;
  SDL_Rect core;
  const SDL_Rect* hole = ToSdl(pc).a == 255 && shapes_.SolidCore(r.cx(), r.cy(), r.w, r.h, radius, core) ? &core : nullptr;
  shapes_.FillRoundRect(r.cx(), r.cy() + drop * 1.4f, r.w + 6 * scale, r.h + 4 * scale, radius + 3 * scale, 0,
                ToSdl({0, 0, 0, 0.10f * a}), hole);
  shapes_.FillRoundRect(r.cx(), r.cy() + drop, r.w, r.h, radius, 0, ToSdl({0, 0, 0, 0.22f * a}), hole);
}

void Renderer::DrawImage(const Image* img, const Rect& r, bool dim, float scale, float alpha) {
  Color c = dim ? Dimmed(img->color) : img->color;
  c.a *= alpha;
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

void Renderer::FillWindow(SDL_Color c, const SDL_Rect* hole) {
  if (c.a == 0) return;
  if (clipped_) batch_.Clip(nullptr);
  batch_.FillAround(SDL_Rect{0, 0, px_.w, px_.h}, hole, c);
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
