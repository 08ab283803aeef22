#pragma once
// The still part of the UI, drawn once and kept, for SDL's software renderer (where every
// blended pixel costs the CPU): the plates, rings and texts that draw exactly the same as in
// the frames before are drawn into a layer of their own when that changes, and each frame that
// layer is one blended copy over the world. What changes (a score, a filling bar) is drawn as
// it comes, after the layer: only where nothing still lies over it, else what lies over it is
// drawn as it comes too, so that the order of what overlaps stays the same.
//
// The layer is drawn into a target texture, then read back and written again un-premultiplied
// (blending into a clear target leaves the colours multiplied by their alpha).
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace sf {

class DrawBatch;

/// Called where a texture's pixels are given to other pictures (a page cleared, a texture freed
/// whose address a new one may take): a layer drawn before may no longer be what its items'
/// calls draw now, and is drawn again.
void NoteTexturesReused();

class StillLayer {
 public:
  struct Item {
    const void* id;   // the same thing from frame to frame
    SDL_Rect bounds;  // the target pixels it may paint
  };

  StillLayer() = default;
  ~StillLayer() { Close(); }
  StillLayer(const StillLayer&) = delete;
  StillLayer& operator=(const StillLayer&) = delete;

  void Open(SDL_Renderer* sdl, DrawBatch* batch);
  void Close();

  /// Draws `items` in order onto the current target (the window; `clip`: the canvas on it, or
  /// null), `draw(i)` drawing item i through the batch; `stamp` grows by one a frame. Items
  /// drawn the same for a few frames come from the layer.
  void Draw(const std::vector<Item>& items, const std::function<void(size_t)>& draw, const SDL_Rect* clip,
            uint64_t stamp);
  /// Times the layer was drawn again (for the tests and the benchmarks).
  uint64_t rebuilds() const { return rebuilds_; }

 private:
  struct Seen {
    uint64_t digest = 0, since = 0, last = 0;
  };
  struct Area {
    SDL_Rect rect;
    uint64_t key;  // its items and what they draw
    bool fresh;    // to be drawn again
  };
  /// Draws the still items of the fresh areas into the layer (w x h at least).
  bool Rebuild(const std::vector<Item>& items, const std::function<void(size_t)>& draw, const SDL_Rect* clip, int w,
               int h);

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  SDL_Texture* target_ = nullptr;  // drawn into, then copied onto the frame
  int w_ = 0, h_ = 0;
  uint64_t reused_ = 0;  // NoteTexturesReused calls when it was drawn
  uint64_t rebuilds_ = 0;
  std::unordered_map<const void*, Seen> seen_;
  // Scratch, reused every frame.
  std::vector<uint64_t> digests_;
  std::vector<char> still_;
  std::vector<uint32_t> pixels_;
  std::vector<Area> areas_;      // where the layer is copied onto the frame
  std::vector<Area> cached_;     // what the layer holds
  std::vector<SDL_Rect> rects_;  // each item's pixels on the frame
};

}  // namespace sf
