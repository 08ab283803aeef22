#pragma once
// Draws the live engine's scene, laid out on the 1080 x 1920 reference canvas, through an
// SDL_Renderer at the target's own pixel size: the world through the main camera, then the UI,
// then a toast message. Both backends share it: the window draws straight onto its backbuffer
// every frame (and into a 1080 x 1920 texture only when a picture is asked for), the headless
// backend into a software renderer on a 1080 x 1920 surface when a picture is asked for.
//
// The frame's passes are here; the drawing is by role: Shapes (plates and rings), TextDrawer
// (fonts, lines and glyph atlases), SpriteTextures (sprites and their scaled copies), DrawBatch
// (the calls to SDL) and PictureWriter (PNG files).
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/Shapes.h"
#include "platform/sdl/SpriteTextures.h"
#include "platform/sdl/StillLayer.h"
#include "platform/sdl/TextDrawer.h"
#include "platform/ui/Widgets.h"

namespace sf {

class Camera;
class Image;
class Label;
class PaintCounter;
class ParticleBurst;
class Slider;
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
  /// A digest of what Draw(now) would draw, drawing nothing: equal digests, equal pictures
  /// (the same calls with the same textures, none of which changed in between). A Draw just
  /// after it is the same frame.
  uint64_t Signature(double now);
  /// Shows `text` near the top of the canvas, over everything, until `now + seconds`.
  void ShowToast(const std::string& text, double now, double seconds = 3);
  /// Whether the toast shows at `now` and covers canvas point (x, y).
  bool ToastCovers(float x, float y, double now) const;
  void HideToast() { toastUntil_ = -1; }
  /// Reads a rectangle of the current target (clamped to the canvas) and encodes it as PNG into
  /// `png`. The target must be 1080 x 1920, so that its pixels are the canvas's. False with the
  /// reason when it cannot.
  bool ReadPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error);

  bool fontLoaded() const { return text_.fontLoaded(); }
  /// Rounded plates from textures (on, the normal way) or as fans of triangles (the reference
  /// drawing the textures are compared against).
  void SetPlateTextures(bool on) { shapes_.SetPlateTextures(on); }
  /// Texts with digits from the glyph atlases (on, the normal way) or as whole cached lines
  /// (the reference the atlases are compared against).
  void SetGlyphAtlas(bool on) { text_.SetGlyphAtlas(on); }
  /// Cached text textures now (bounded by count and pixels: the least recently used go first).
  size_t textCacheSize() const { return text_.lineCount(); }
  /// Pixels of the cached text textures now.
  size_t textCachePixels() const { return text_.linePixels(); }
  /// Glyph atlases now, and their bytes (bounded likewise).
  size_t atlasCount() const { return text_.atlasCount(); }
  size_t atlasBytes() const { return text_.atlasBytes(); }
  /// Draws gathered into batches (the accelerated renderers' way) or each one as it comes (the
  /// software renderer's). Set before the first Draw: the sprites and plates are placed on
  /// texture pages for batches as they are first drawn.
  void SetBatching(bool on) { batch_.SetBatching(on); }
  /// Every Draw from here on also counts how often it paints each pixel into `counter` (null:
  /// no counting); the caller resets it before a Draw.
  void CountPaints(PaintCounter* counter) {
    batch_.SetPaintCounter(counter);
    counting_ = counter != nullptr;
  }
  /// The pages the sprites, plates and texts share when batching: `pages` of at most `size` x
  /// `size` (smaller ones start over sooner), the first made at half as wide and a quarter as
  /// tall. Set before the first Draw.
  void SetSharedPages(int size, size_t pages);
  /// The pixels of the shared pages made now (they start small and grow to what a screen
  /// holds).
  size_t sharedPagePixels() const { return shared_.pixels(); }
  /// Times the software renderer's layer of still widgets was drawn (its areas, each time).
  uint64_t stillLayerDraws() const { return still_.rebuilds(); }
  /// Calls to SDL's drawing that the last Draw made.
  uint32_t drawCalls() const { return drawCalls_; }

 private:
  struct WorldItem {
    int order;
    uint32_t seq;
    SpriteRenderer* sprite;
    ParticleBurst* burst;
  };

  void Pass(double now);
  // World pass.
  void DrawBackground(const Camera* cam);
  void CollectWorld();
  void DrawSprite(const SpriteRenderer* s);
  void DrawBurst(const ParticleBurst* b);
  void DrawWorldLabel(const Label* l);
  // What the UI pass will draw, planned before the world pass: each widget's alpha, scale,
  // rectangle and the pixels it may paint, and the solid middles of opaque plates, under which
  // nothing drawn earlier shows (it is not drawn).
  struct UiItem {
    GameObject* o;
    float alpha, scale;
    Rect r;
    bool dim;
    SDL_Rect bounds;  // target pixels
    bool shade;       // only a full-window layer
  };
  struct Core {
    size_t item;  // drawn by plan_[item]
    SDL_Rect rect;
  };
  void PlanUI();
  /// Whether `bounds` (target pixels) lies under a solid middle drawn by item `from` or later.
  bool Hidden(const SDL_Rect& bounds, size_t from) const;
  /// The largest solid middle drawn by item `from` or later (null: none).
  const SDL_Rect* LargestCore(size_t from) const;
  // UI pass.
  void DrawUI();
  void DrawItem(size_t i);
  void DrawImage(const Image* img, const Rect& r, bool dim, float scale, float alpha);
  void DrawButtonShadow(const Image* img, const Rect& r, bool dim, float scale, float alpha);
  void DrawSlider(const Slider* s, const Rect& r, bool dim, float scale, float alpha);
  void DrawToast(double now);
  /// A full-screen layer's fill over the whole target, bars included (the canvas's clip set
  /// aside for it).
  void FillWindow(SDL_Color c, const SDL_Rect* hole);

  SDL_Renderer* r_ = nullptr;
  DrawBatch batch_;
  // On a renderer that batches: the plates and the whole lines of text on the same pages, so
  // that a button's plate and its caption are drawn in one call.
  TexturePages shared_;
  int scene_ = -1;  // the scene the shared pages were filled for
  Shapes shapes_;
  TextDrawer text_;
  SpriteTextures sprites_;
  StillLayer still_;  // the software renderer's still UI
  std::vector<StillLayer::Item> layerItems_;
  std::vector<size_t> layerIndex_;
  bool counting_ = false;
  uint64_t stamp_ = 0;  // one per Draw, for least-recently-used eviction
  bool signed_ = false;  // Signature has begun this frame
  uint32_t drawCalls_ = 0;

  float ppu_ = 1;  // canvas pixels per world unit
  PixelSpace px_;  // the target's pixels per canvas pixel and where the canvas starts, this Draw
  SDL_Rect canvasClip_{};  // the canvas on the target, and whether drawing is clipped to it
  bool clipped_ = false;
  float camX_ = 0, camY_ = 0;

  // Scratch, reused every frame so that a steady frame allocates nothing.
  std::vector<WorldItem> world_;
  std::vector<const Label*> worldLabels_;
  std::vector<GameObject*> drawList_;
  std::vector<UiItem> plan_;
  std::vector<Core> cores_;
  size_t firstShown_ = 0;  // plan_ items before an opaque full-window layer are hidden by it
  bool worldHidden_ = false;  // such a layer hides the background and the world too

  // The background gradient as bands of rows, made once per colour (bgKey_ is its RGB) and
  // target height.
  struct BgBand {
    int y, rows;
    uint32_t rgb;
  };
  std::vector<BgBand> bgBands_;
  std::vector<SDL_Vertex> bgVerts_;  // the accelerated renderer's shaded quads
  std::vector<int> bgIndices_;
  uint32_t bgKey_ = 0xFFFFFFFFu;
  int bgH_ = 0;

  std::string toast_;
  double toastUntil_ = -1;
  double toastFrom_ = 0;
};

}  // namespace sf
