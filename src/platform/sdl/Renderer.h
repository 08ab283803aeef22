#pragma once
// Draws the live engine's scene, laid out on the 1080 x 1920 reference canvas, through an
// SDL_Renderer at the target's own pixel size: the world through the main camera, then the UI,
// then a toast message. Both backends share it: the window draws straight onto its backbuffer
// every frame (and into a 1080 x 1920 texture only when a picture is asked for), the headless
// backend into a software renderer on a 1080 x 1920 surface when a picture is asked for.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sdl/GlyphAtlas.h"
#include "platform/sdl/PlateTextures.h"
#include "platform/ui/Widgets.h"

namespace sf {

class Camera;
class Image;
class Label;
class ParticleBurst;
class Slider;
class UIRect;
class SpriteRenderer;

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Binds to `sdl` (not owned; it must outlive Close) and opens the font from the asset root.
  /// False with a message for the player when the font is missing; with `requireFont` off the
  /// renderer still opens and draws everything but text (one log line).
  bool Open(SDL_Renderer* sdl, std::string& error, bool requireFont = true);
  /// Frees every texture and font. Call before the SDL renderer is destroyed.
  void Close();

  /// Draws the current scene of the live engine onto the renderer's current target (the window
  /// or a texture) at its pixel size: the canvas scaled to fit and centred, the background
  /// over the whole target, the rest clipped to the canvas. `now` is the backend's clock, for
  /// the toast.
  void Draw(double now);
  /// Shows `text` at the bottom of the canvas, over everything, until `now + seconds`.
  void ShowToast(const std::string& text, double now, double seconds = 3);
  /// Reads a rectangle of the current target (clamped to the canvas) and encodes it as PNG into
  /// `png`. The target must be 1080 x 1920, so that its pixels are the canvas's. False with the
  /// reason when it cannot.
  bool ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error);
  /// Encodes a surface as PNG into `png`.
  static bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& png, std::string& error);

  bool fontLoaded() const { return fontOk_; }
  /// Rounded plates from textures (on, the normal way) or as fans of triangles (the reference
  /// drawing the textures are compared against).
  void SetPlateTextures(bool on) { plateTextures_ = on; }
  /// Texts with digits from the glyph atlases (on, the normal way) or as whole cached lines
  /// (the reference the atlases are compared against).
  void SetGlyphAtlas(bool on) { glyphAtlas_ = on; }
  /// Cached text textures now (bounded by count and pixels: the least recently used go first).
  size_t textCacheSize() const { return texts_.size(); }
  /// Pixels of the cached text textures now.
  size_t textCachePixels() const { return textPixels_; }
  /// Glyph atlases now, and their bytes (bounded likewise).
  size_t atlasCount() const { return atlases_.size(); }
  size_t atlasBytes() const {
    size_t n = 0;
    for (const auto& [key, a] : atlases_) n += a.bytes();
    return n;
  }

 private:
  struct SpriteTex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
  };
  struct FontEntry {
    TTF_Font* font = nullptr;
    uint64_t lastUsed = 0;
  };
  struct TextLine {
    std::string text;
    int size = 0, outline = 0;
    SDL_Texture* fill = nullptr;
    SDL_Texture* stroke = nullptr;  // the outline, drawn first, `outline` px up and left
    int w = 0, h = 0, sw = 0, sh = 0;
    uint64_t lastUsed = 0;
  };
  // One line of a text block being drawn: a cached line, or glyph copies quads_[begin, end).
  struct LineDraw {
    TextLine* cached = nullptr;
    GlyphAtlas* atlas = nullptr;
    GlyphAtlas* strokeAtlas = nullptr;
    size_t fillBegin = 0, fillEnd = 0, strokeBegin = 0, strokeEnd = 0;
    uint32_t generation = 0, strokeGeneration = 0;
    int w = 0;
  };
  struct WorldItem {
    int order;
    uint32_t seq;
    SpriteRenderer* sprite;
    ParticleBurst* burst;
  };
  struct ContourPoint {
    float x, y, nx, ny;
  };

  // World pass.
  void DrawBackground(const Camera* cam);
  void CollectWorld();
  void DrawSprite(const SpriteRenderer* s);
  void DrawBurst(const ParticleBurst* b);
  void DrawWorldLabel(const Label* l);
  // UI pass.
  void DrawUI();
  void DrawImage(const Image* img, const Rect& r, bool dim, float scale, float alpha);
  void DrawButtonShadow(const Image* img, const Rect& r, bool dim, float scale, float alpha);
  void DrawSlider(const Slider* s, const Rect& r, bool dim, float scale, float alpha);
  void DrawToast(double now);

  // Primitives (canvas pixels).
  void FillRoundRect(float cx, float cy, float w, float h, float radius, float angleDeg, SDL_Color c);
  void StrokeRoundRect(const Rect& r, float radius, float width, SDL_Color c);
  void DrawTexture(SDL_Texture* tex, float cx, float cy, float w, float h, float angleDeg, bool flipX,
                   bool flipY, SDL_Color c);
  /// The same in the target's pixels.
  void CopyPx(SDL_Texture* tex, float cx, float cy, float w, float h, float angleDeg, bool flipX, bool flipY,
              SDL_Color c);
  /// `tex` scaled to w x h once, for a software renderer (null: draw it the usual way).
  SDL_Texture* Prescaled(SDL_Texture* tex, int w, int h);
  float PX(float canvasX) const { return ox_ + canvasX * s_; }
  float PY(float canvasY) const { return oy_ + canvasY * s_; }
  /// The outline of a rounded rectangle around its centre. Radii under a pixel give four sharp
  /// corners unless `sharpCorners` is off (then each arc collapses to repeated points).
  void Contour(float hw, float hh, float radius, int segments, std::vector<ContourPoint>& out,
               bool sharpCorners = true) const;
  /// Text block: lines split on '\n', aligned in `box` horizontally and centred vertically.
  /// With `fit`, lines wider than the box are scaled down to fit it. `drawScale` draws the
  /// glyphs made at `pixelSize` that much larger or smaller (a scaling widget).
  void DrawText(const std::string& text, float pixelSize, Color color, TextAlign align, float outline,
                Color outlineColor, const Rect& canvasBox, bool fit, float drawScale = 1);

  // Resources.
  const SpriteTex* Sprite(const std::string& name);
  TTF_Font* Font(int size, int outline);
  TextLine* Line(std::string_view text, int size, int outline);
  GlyphAtlas* Atlas(int size, int outline);
  bool LayoutGlyphs(std::string_view line, int size, int stroke, LineDraw& ld);
  void DrawGlyphs(LineDraw& ld, size_t lineStart, std::string_view all, float x, float y, float scale, int size,
                  int stroke, SDL_Color fill, SDL_Color strokeColor);
  void EvictText();

  SDL_Renderer* r_ = nullptr;
  std::string fontFile_;
  bool fontOk_ = false;
  bool fontWarned_ = false;
  uint64_t stamp_ = 0;  // one per Draw, for least-recently-used eviction

  float ppu_ = 1;  // canvas pixels per world unit
  // The target's pixels per canvas pixel and where the canvas starts on it, for this Draw.
  float s_ = 1, ox_ = 0, oy_ = 0;
  int outW_ = static_cast<int>(kCanvasWidth), outH_ = static_cast<int>(kCanvasHeight);
  PlateTextures plates_;
  bool software_ = false;  // SDL's software renderer: pictures drawn at a size are scaled ahead
  struct Scaled {
    SDL_Texture* source;
    SDL_Texture* tex;  // null until the size is drawn in two frames in a row
    int w, h;
    uint64_t firstSeen, lastUsed;
  };
  std::unordered_map<uint64_t, Scaled> scaled_;
  void DropScaled(Scaled& sc);
  size_t scaledPixels_ = 0, scaledCount_ = 0;
  bool plateTextures_ = true;
  bool glyphAtlas_ = true;
  float camX_ = 0, camY_ = 0;

  std::unordered_map<std::string, SpriteTex> sprites_;
  std::unordered_map<int, FontEntry> fonts_;
  std::unordered_map<uint64_t, TextLine> texts_;
  std::unordered_map<int, GlyphAtlas> atlases_;
  size_t textPixels_ = 0;

  // Scratch, reused every frame so that a steady frame allocates nothing.
  std::vector<WorldItem> world_;
  std::vector<const Label*> worldLabels_;
  std::vector<GameObject*> drawList_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<ContourPoint> outer_, inner_;
  std::vector<LineDraw> lines_;
  std::vector<GlyphAtlas::Quad> quads_;
  std::string lineBuf_;

  // The background gradient as bands of rows, made once per colour (bgKey_ is its RGB) and
  // target height.
  struct BgBand {
    int y, rows;
    uint32_t rgb;
  };
  std::vector<BgBand> bgBands_;
  uint32_t bgKey_ = 0xFFFFFFFFu;
  int bgH_ = 0;

  std::string toast_;
  double toastUntil_ = -1;
  double toastFrom_ = 0;
};

}  // namespace sf
