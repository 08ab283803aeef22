#include "platform/sdl/TextDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fnv1a.h"
#include "platform/engine/Log.h"
#include "platform/sdl/DrawColor.h"
#include "platform/sdl/StillLayer.h"
#include "platform/audio/Audio.h"

namespace sf {
namespace {
// Text textures kept at most; the least recently used go first beyond either bound.
constexpr size_t kMaxTextLines = 256;
constexpr size_t kMaxTextPixels = 4u << 20;
constexpr size_t kMaxFonts = 24;
// Glyph atlases (one per font size and outline in use) kept at most, by count and bytes. The
// screens use a few dozen sizes between them (each atlas a few tens of KB): fewer would make
// them again at every change of screen.
constexpr size_t kMaxAtlases = 48;
constexpr size_t kMaxAtlasBytes = 24u << 20;

uint64_t HashText(std::string_view text, int size, int outline) {
  uint64_t h = Fnv1a64(text);
  h ^= static_cast<uint64_t>(size) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(outline + 1) << 56;
  return h;
}
}  // namespace

bool TextDrawer::Open(SDL_Renderer* sdl, DrawBatch* batch, std::string& error, bool requireFont) {
  r_ = sdl;
  batch_ = batch;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = std::string("Text cannot be drawn (SDL_ttf: ") + TTF_GetError() + ").";
    if (requireFont) return false;
  }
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
  lines_.reserve(16);
  texts_.reserve(kMaxTextLines + 16);
  return true;
}

void TextDrawer::SetSharedPages(TexturePages* shared) {
  shared_ = shared;
  if (shared_) shared_->OnReset([this] { ForgetPaged(); });
}

void TextDrawer::FreeLine(TextLine& tl) {
  if ((tl.fill && !tl.fillPaged) || (tl.stroke && !tl.strokePaged)) NoteTexturesReused();
  if (tl.fill && !tl.fillPaged) SDL_DestroyTexture(tl.fill);
  if (tl.stroke && !tl.strokePaged) SDL_DestroyTexture(tl.stroke);
  tl.fill = tl.stroke = nullptr;
}

void TextDrawer::ForgetPaged() {
  ++resets_;
  for (auto& [key, atlas] : atlases_) atlas.Forget();
  for (auto it = texts_.begin(); it != texts_.end();) {
    TextLine& tl = it->second;
    if (!tl.fillPaged && !tl.strokePaged) {
      ++it;
      continue;
    }
    textPixels_ -= static_cast<size_t>(tl.w * tl.h + tl.sw * tl.sh);
    FreeLine(tl);
    it = texts_.erase(it);
  }
}

SDL_Texture* TextDrawer::MakeTexture(SDL_Surface* s, SDL_Rect& src, bool& paged) {
  src = {0, 0, s->w, s->h};
  paged = false;
  if (shared_ && batch_->batching()) {
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    TexturePages::Place place;
    const bool put = argb && shared_->Put(argb->pixels, argb->pitch, argb->w, argb->h, place);
    if (argb && argb != s) SDL_FreeSurface(argb);
    if (put) {
      src = place.rect;
      paged = true;
      return place.tex;
    }
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, s);
  if (!tex) return nullptr;
  // Filtered: a line shrunk to fit its box or scaling with its widget.
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  return tex;
}

void TextDrawer::Close() {
  for (auto& [key, t] : texts_) FreeLine(t);
  texts_.clear();
  textPixels_ = 0;
  atlases_.clear();
  for (auto& [key, f] : fonts_)
    if (f.font) TTF_CloseFont(f.font);
  fonts_.clear();
  r_ = nullptr;
}

size_t TextDrawer::atlasBytes() const {
  size_t n = 0;
  for (const auto& [key, a] : atlases_) n += a.bytes();
  return n;
}

void TextDrawer::Draw(const std::string& text, float pixelSize, Color color, TextAlign align, float outline,
                      Color outlineColor, const Rect& canvasBox, bool fit, float drawScale) {
  if (!fontOk_) return;
  // Glyphs are made at the target's pixel size, so the layout below is in its pixels.
  const Rect box{px_.X(canvasBox.x), px_.Y(canvasBox.y), canvasBox.w * px_.s, canvasBox.h * px_.s};
  int size = std::clamp(static_cast<int>(std::lround(pixelSize * px_.s)), 4, 400);
  int stroke = outline > 0 ? std::clamp(static_cast<int>(std::lround(outline * px_.s)), 1, 24) : 0;
  TTF_Font* font = Font(size, 0);
  if (!font) return;
  float lineSkip = static_cast<float>(TTF_FontLineSkip(font));
  float lineHeight = static_cast<float>(TTF_FontHeight(font));

  // Lines with a digit (scores, timers, "+N Coins": the texts that change) are copies from the
  // glyph atlas of this size; fixed texts are whole cached lines. The text is split once here.
  const uint32_t resets = resets_;
  lines_.clear();
  quads_.clear();
  float widest = 0;
  const std::string_view all(text);
  for (size_t start = 0;;) {
    const size_t end = all.find('\n', start);
    LineDraw ld;
    ld.text = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!ld.text.empty()) {
      if (!glyphAtlas_ || ld.text.find_first_of("0123456789") == std::string_view::npos ||
          !LayoutGlyphs(ld, size, stroke))
        Whole(ld, size, stroke);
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
    for (LineDraw& ld : lines_) {
      if (ld.atlas) Whole(ld, size, stroke);
      widest = std::max(widest, static_cast<float>(ld.w));
    }
    scale = widest * drawScale > box.w ? box.w / widest : drawScale;
  }
  if (resets != resets_) {
    // The shared pages were emptied while these lines were made: the first ones went with
    // them. Once more on the fresh pages (which hold any one text); else nothing this frame.
    if (drawScale > 0 && !redoing_) {
      redoing_ = true;
      Draw(text, pixelSize, color, align, outline, outlineColor, canvasBox, fit, drawScale);
      redoing_ = false;
    }
    return;
  }
  float total = (static_cast<float>(lines_.size()) - 1) * lineSkip + lineHeight;
  float y = box.cy() - total * scale * 0.5f;
  SDL_Color fill = ToSdl(color);
  Color oc = outlineColor;
  oc.a *= color.a;
  SDL_Color strokeColor = ToSdl(oc);
  for (LineDraw& ld : lines_) {
    float w = static_cast<float>(ld.w) * scale;
    float x = align == TextAlign::Left ? box.x : align == TextAlign::Right ? box.x + box.w - w : box.cx() - w * 0.5f;
    if (const TextLine* tl = ld.cached) {
      float h = static_cast<float>(tl->h) * scale;
      if (tl->stroke && strokeColor.a > 0) {
        float so = static_cast<float>(tl->outline) * scale;
        float sw = static_cast<float>(tl->sw) * scale, sh = static_cast<float>(tl->sh) * scale;
        batch_->Copy(tl->stroke, &tl->strokeSrc, SDL_FRect{x - so, y - so, sw, sh}, strokeColor);
      }
      batch_->Copy(tl->fill, &tl->fillSrc, SDL_FRect{x, y, w, h}, fill);
    } else if (ld.atlas) {
      DrawGlyphs(ld, x, y, scale, size, stroke, fill, strokeColor);
    }
    y += lineSkip * scale;
  }
}

float TextDrawer::WorldPpu(float ppu) {
  // Frames the zoom holds before the texts are made at its own size, and how far glyphs made
  // at another one are scaled before a step of the ladder is taken instead.
  constexpr uint64_t kHold = 30;
  constexpr float kMaxRatio = 1.4f;
  constexpr float kSteps = 4;  // ladder steps an octave
  // A renderer that batches takes the glyphs of each size on its shared pages, as it always
  // did; in software every size would be a texture made.
  if (oneOff_ || batch_->batching() || ppu <= 0) return ppu;
  if (worldStamp_ != stamp_) {
    worldStamp_ = stamp_;
    if (std::fabs(ppu - worldLast_) > ppu * 1e-4f) {
      worldLast_ = ppu;
      worldSince_ = stamp_;
    }
    const float ratio = worldMade_ > 0 ? ppu / worldMade_ : 0;
    if (worldMade_ <= 0 || stamp_ - worldSince_ >= kHold) worldMade_ = ppu;
    else if (ratio > kMaxRatio || ratio < 1 / kMaxRatio) worldMade_ = std::exp2(std::round(std::log2(ppu) * kSteps) / kSteps);
  }
  return worldMade_;
}

void TextDrawer::Whole(LineDraw& ld, int size, int stroke) {
  const std::string_view line = ld.text;
  ld = LineDraw();
  ld.text = line;
  if (TextLine* tl = Line(line, size, stroke)) {
    ld.cached = tl;
    ld.w = tl->w;
  }
}

bool TextDrawer::LayoutGlyphs(LineDraw& ld, int size, int stroke) {
  GlyphAtlas* atlas = Atlas(size, 0);
  GlyphAtlas* outline = stroke > 0 ? Atlas(size, stroke) : nullptr;
  if (!atlas || (stroke > 0 && !outline)) return false;
  ld.atlas = atlas;
  ld.strokeAtlas = outline;
  ld.fillBegin = quads_.size();
  if (!atlas->Layout(ld.text, quads_, ld.w)) return false;
  ld.fillEnd = quads_.size();
  ld.generation = atlas->generation();
  if (outline) {
    // The outline's glyphs sit on the fill's, `stroke` pixels up and left (they are that much
    // larger on every side).
    int ignored = 0;
    ld.strokeBegin = quads_.size();
    if (!outline->Layout(ld.text, quads_, ignored) || quads_.size() - ld.strokeBegin != ld.fillEnd - ld.fillBegin) {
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

void TextDrawer::DrawGlyphs(LineDraw& ld, float x, float y, float scale, int size, int stroke, SDL_Color fill,
                            SDL_Color strokeColor) {
  // A later line of this text may have filled a page and cleared it: lay this one out again.
  if (ld.atlas->generation() != ld.generation ||
      (ld.strokeAtlas && ld.strokeAtlas->generation() != ld.strokeGeneration)) {
    if (!LayoutGlyphs(ld, size, stroke)) return;
  }
  auto copy = [&](GlyphAtlas* atlas, size_t begin, size_t end, SDL_Color c) {
    (void)atlas;
    if (c.a == 0) return;
    for (size_t k = begin; k < end; ++k) {
      const GlyphAtlas::Quad& q = quads_[k];
      if (!q.tex) continue;
      SDL_FRect dst{x + static_cast<float>(q.x) * scale, y + static_cast<float>(q.y) * scale,
                    static_cast<float>(q.src.w) * scale, static_cast<float>(q.src.h) * scale};
      batch_->Copy(q.tex, &q.src, dst, c);
    }
  };
  if (ld.strokeAtlas) copy(ld.strokeAtlas, ld.strokeBegin, ld.strokeEnd, strokeColor);
  copy(ld.atlas, ld.fillBegin, ld.fillEnd, fill);
}

GlyphAtlas* TextDrawer::Atlas(int size, int outline) {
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
    it->second.Open(r_, font, batch_);
    if (shared_ && batch_->batching()) it->second.SetSharedPages(shared_);
  }
  it->second.lastUsed = stamp_;
  return &it->second;
}

TTF_Font* TextDrawer::Font(int size, int outline) {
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

TextDrawer::TextLine* TextDrawer::Line(std::string_view text, int size, int outline) {
  uint64_t key = HashText(text, size, outline);
  auto it = texts_.find(key);
  if (it != texts_.end() && it->second.text == text && it->second.size == size && it->second.outline == outline) {
    it->second.lastUsed = stamp_;
    return &it->second;
  }
  if (it != texts_.end()) {  // a hash collision: the newer text takes the slot
    batch_->Flush();  // the older line may have been drawn in this frame
    textPixels_ -= static_cast<size_t>(it->second.w * it->second.h + it->second.sw * it->second.sh);
    FreeLine(it->second);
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
  batch_->Changed();
  tl.fill = MakeTexture(fill, tl.fillSrc, tl.fillPaged);
  SDL_FreeSurface(fill);
  if (!tl.fill) return nullptr;
  if (outline > 0) {
    if (TTF_Font* of = Font(size, outline)) {
      if (SDL_Surface* s = TTF_RenderUTF8_Blended(of, lineBuf_.c_str(), white)) {
        tl.sw = s->w;
        tl.sh = s->h;
        const uint32_t resets = resets_;
        tl.stroke = MakeTexture(s, tl.strokeSrc, tl.strokePaged);
        SDL_FreeSurface(s);
        if (resets != resets_ && tl.fillPaged) {
          // The pages were emptied to make room for the outline: the fill went with them.
          FreeLine(tl);
          return nullptr;
        }
      }
    }
  }
  tl.lastUsed = stamp_;
  textPixels_ += static_cast<size_t>(tl.w * tl.h + tl.sw * tl.sh);
  auto [slot, inserted] = texts_.emplace(key, std::move(tl));
  (void)inserted;
  return &slot->second;
}

void TextDrawer::EvictText() {
  // Drops the least recently used lines while over either bound; never one drawn this frame.
  while (texts_.size() >= kMaxTextLines || textPixels_ > kMaxTextPixels) {
    auto oldest = texts_.end();
    for (auto t = texts_.begin(); t != texts_.end(); ++t)
      if (t->second.lastUsed < stamp_ && (oldest == texts_.end() || t->second.lastUsed < oldest->second.lastUsed))
        oldest = t;
    if (oldest == texts_.end()) return;
    textPixels_ -= static_cast<size_t>(oldest->second.w * oldest->second.h + oldest->second.sw * oldest->second.sh);
    FreeLine(oldest->second);
    texts_.erase(oldest);
  }
}

}  // namespace sf
