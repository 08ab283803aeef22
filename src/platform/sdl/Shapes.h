#pragma once
// Rounded rectangles, filled or outlined: from the plate textures when upright, else (and as the
// reference the textures are compared against) as triangles with an antialiased edge. Sizes and
// places are canvas pixels, drawn into the frame's pixel space.
#include <SDL.h>

#include <vector>

#include "platform/sdl/DrawBatch.h"
#include "platform/sdl/PlateTextures.h"
#include "platform/engine/Math.h"

namespace sf {

class Shapes {
 public:
  void Open(SDL_Renderer* sdl, DrawBatch* batch) {
    batch_ = batch;
    plates_.Open(sdl, batch);
    verts_.reserve(512);
    indices_.reserve(1536);
  }
  void Close() { plates_.Close(); }
  void SetSharedPages(TexturePages* shared) { plates_.SetSharedPages(shared); }
  /// The pixel space of this frame.
  /// `stamp` grows by one a frame (for the plates' steadiness); `picture`: a frame drawn once.
  void Begin(const PixelSpace& px, uint64_t stamp, bool picture) {
    px_ = px;
    plates_.Begin(stamp, picture);
  }
  /// Plates from textures (on) or as fans of triangles.
  void SetPlateTextures(bool on) { plateTextures_ = on; }

  /// A rectangle of w x h centred on (cx, cy), turned `angleDeg`, its corners rounded by `radius`.
  /// `hole` (target pixels, or null): a rectangle that is painted over solidly next, where the
  /// plate's middle need not be painted.
  void FillRoundRect(float cx, float cy, float w, float h, float radius, float angleDeg, SDL_Color c,
                     const SDL_Rect* hole = nullptr);
  /// The target's whole pixels that FillRoundRect(cx, cy, w, h, radius, 0, c) paints with `c`
  /// itself, unblended, when `c` is opaque: nothing drawn under them before it shows. False
  /// when there are none to be sure of.
  bool SolidCore(float cx, float cy, float w, float h, float radius, SDL_Rect& out) const;
  /// A ring `width` wide just inside `r`.
  void StrokeRoundRect(const Rect& r, float radius, float width, SDL_Color c);

 private:
  struct ContourPoint {
    float x, y, nx, ny;
  };
  /// The outline of a rounded rectangle around its centre. Radii under a pixel give four sharp
  /// corners unless `sharpCorners` is off (then each arc collapses to repeated points).
  static void Contour(float hw, float hh, float radius, int segments, std::vector<ContourPoint>& out,
                      bool sharpCorners = true);

  DrawBatch* batch_ = nullptr;
  PlateTextures plates_;
  PixelSpace px_;
  bool plateTextures_ = true;
  // Scratch, reused every frame so that a steady frame allocates nothing.
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<ContourPoint> outer_, inner_;
};

}  // namespace sf
