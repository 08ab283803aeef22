#pragma once
// Texts: the font at every size in use, fixed lines cached whole as textures, lines with digits
// (scores, timers: the texts that change) laid out from glyph atlases. All three are bounded by
// count and size, the least recently used going first. Glyphs are made at the target's pixel
// size and drawn white, tinted as they are copied.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/GlyphAtlas.h"
#include "platform/engine/Math.h"
#include "platform/sdl/TexturePages.h"

namespace sf {

class TextDrawer {
 public:
  TextDrawer() = default;
  ~TextDrawer() { Close(); }
  TextDrawer(const TextDrawer&) = delete;
  TextDrawer& operator=(const TextDrawer&) = delete;

  /// Opens the font from the asset root. False with a message for the player when it is
  /// missing; with `requireFont` off it still opens and draws no text (one log line).
  bool Open(SDL_Renderer* sdl, DrawBatch* batch, std::string& error, bool requireFont);
  void Close();
  /// On a renderer that batches, whole lines go on `shared` (not owned; shared with the plates,
  /// so that a plate and its caption are one batch) instead of textures of their own.
  void SetSharedPages(TexturePages* shared);
  /// A new frame: `stamp` grows by one per frame; nothing used in it is evicted.
  /// `oneOff`: a picture drawn once (a screenshot), where every text is made at its own size.
  void Begin(const PixelSpace& px, uint64_t stamp, bool oneOff = false) {
    px_ = px;
    stamp_ = stamp;
    oneOff_ = oneOff;
  }
  /// The texts of the world scale with the camera's `ppu` (canvas pixels per world unit): the
  /// ppu their glyphs are made at, drawn ppu / WorldPpu(ppu) larger. On the software renderer,
  /// while the camera zooms, that is the last one made, within a bound, then one of a ladder
  /// of fixed steps (kept for the next zoom); once the zoom has held for half a second, and
  /// always elsewhere, the camera's own.
  float WorldPpu(float ppu);

  /// A text block in canvas pixels: lines split on '\n', aligned in `box` horizontally and
  /// centred vertically. With `fit`, lines wider than the box are scaled down to fit it.
  /// `drawScale` draws the glyphs made at `pixelSize` that much larger or smaller (a scaling
  /// widget).
  void Draw(const std::string& text, float pixelSize, Color color, TextAlign align, float outline,
            Color outlineColor, const Rect& canvasBox, bool fit, float drawScale = 1);

  bool fontLoaded() const { return fontOk_; }
  /// Lines with digits from the glyph atlases (on) or as whole cached lines (the reference).
  void SetGlyphAtlas(bool on) { glyphAtlas_ = on; }
  size_t lineCount() const { return texts_.size(); }
  size_t linePixels() const { return textPixels_; }
  size_t atlasCount() const { return atlases_.size(); }
  size_t atlasBytes() const;

 private:
  struct FontEntry {
    TTF_Font* font = nullptr;
    uint64_t lastUsed = 0;
  };
  struct TextLine {
    std::string text;
    int size = 0, outline = 0;
    SDL_Texture* fill = nullptr;
    SDL_Texture* stroke = nullptr;  // the outline, drawn first, `outline` px up and left
    SDL_Rect fillSrc{0, 0, 0, 0}, strokeSrc{0, 0, 0, 0};  // where they are on their textures
    bool fillPaged = false, strokePaged = false;        // on the shared pages (not ours to free)
    int w = 0, h = 0, sw = 0, sh = 0;
    uint64_t lastUsed = 0;
  };
  // One line of a text block being drawn: its text (split once), and either a cached line or
  // glyph copies quads_[begin, end).
  struct LineDraw {
    std::string_view text;
    TextLine* cached = nullptr;
    GlyphAtlas* atlas = nullptr;
    GlyphAtlas* strokeAtlas = nullptr;
    size_t fillBegin = 0, fillEnd = 0, strokeBegin = 0, strokeEnd = 0;
    uint32_t generation = 0, strokeGeneration = 0;
    int w = 0;
  };

  TTF_Font* Font(int size, int outline);
  TextLine* Line(std::string_view text, int size, int outline);
  GlyphAtlas* Atlas(int size, int outline);
  /// `ld` as a whole cached line (its width 0 when none can be made).
  void Whole(LineDraw& ld, int size, int stroke);
  bool LayoutGlyphs(LineDraw& ld, int size, int stroke);
  void DrawGlyphs(LineDraw& ld, float x, float y, float scale, int size, int stroke, SDL_Color fill,
                  SDL_Color strokeColor);
  void EvictText();
  /// A texture of `s` (white text), on the shared pages when there are: `src` gets where.
  SDL_Texture* MakeTexture(SDL_Surface* s, SDL_Rect& src, bool& paged);
  static void FreeLine(TextLine& tl);
  /// Drops every line on the shared pages (they were emptied).
  void ForgetPaged();

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  PixelSpace px_;
  uint64_t stamp_ = 0;
  std::string fontFile_;
  bool fontOk_ = false;
  bool fontWarned_ = false;
  bool glyphAtlas_ = true;
  std::unordered_map<int, FontEntry> fonts_;
  std::unordered_map<uint64_t, TextLine> texts_;
  std::unordered_map<int, GlyphAtlas> atlases_;
  size_t textPixels_ = 0;
  TexturePages* shared_ = nullptr;
  uint32_t resets_ = 0;  // times the shared pages were emptied
  bool redoing_ = false;
  bool oneOff_ = false;
  // The world texts' scale: the ppu their glyphs are made at, the camera's last one, since when.
  float worldMade_ = 0, worldLast_ = 0;
  uint64_t worldSince_ = 0, worldStamp_ = 0;
  // Scratch, reused every frame so that a steady frame allocates nothing.
  std::vector<LineDraw> lines_;
  std::vector<GlyphAtlas::Quad> quads_;
  std::string lineBuf_;
};

}  // namespace sf
