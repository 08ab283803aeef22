#pragma once
// Many small pictures on a few large textures, so that drawing one after another stays one
// batch. Pictures are packed along the filled height of a page (its skyline), each with a border
// of its own edge pixels repeated (filtering at its edge then reads what it would read on a texture of its
// own). A picture larger than a page gets no place (the caller gives it its own texture).
//
// Shared pages can start small and grow, up to the largest size, while what is drawn does not
// fit: a texture's memory is the driver's from the moment it is made (a software driver clears
// it all at once), so such a page is about the size of what its screens hold.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace sf {

class DrawBatch;

class TexturePages {
 public:
  struct Place {
    SDL_Texture* tex = nullptr;
    SDL_Rect rect{0, 0, 0, 0};
  };

  TexturePages() = default;
  ~TexturePages() { Close(); }
  TexturePages(const TexturePages&) = delete;
  TexturePages& operator=(const TexturePages&) = delete;

  /// Pages of at most `size` x `size`, filtered by `mode`, made as they are needed on `sdl`;
  /// what `batch` has waiting is drawn before a page changes.
  void Open(SDL_Renderer* sdl, DrawBatch* batch, int size, SDL_ScaleMode mode) {
    r_ = sdl;
    batch_ = batch;
    size_ = size;
    mode_ = mode;
    firstW_ = firstH_ = size;
    growing_ = false;
  }
  /// The first page is made at `w` x `h` (at most the largest size) and grows while what is
  /// drawn does not fit on it: when it fills up within a few frames (Tick) of being started
  /// over. Each time, as when the pages start over, every user forgets its places (OnReset).
  void StartSmall(int w, int h) {
    firstW_ = std::min(w, size_);
    firstH_ = std::min(h, size_);
    growing_ = true;
  }
  /// Frees every page (every place given out is gone).
  void Close();
  /// Pages shared by several users: at most `pages` of them; when one more is needed, every
  /// user's `forget` is called (each drops every place it was given), the pages are emptied,
  /// and filling starts again. 0: no bound. A first page that can grow grows before another
  /// is made.
  void SetMaxPages(size_t pages) { maxPages_ = pages; }
  void OnReset(std::function<void()> forget) { users_.push_back(std::move(forget)); }
  /// Every user forgets its places and the pages are freed (what is drawn next is made again).
  void StartOver();
  /// Puts w x h ARGB pixels (`pitch` bytes a row) on a page. False when they do not fit on one
  /// or no page can be made.
  bool Put(const void* pixels, int pitch, int w, int h, Place& out);
  /// A frame begins (before anything is drawn or its digest taken): a page due to grow grows.
  void Tick();
  size_t pages() const { return pages_.size(); }
  /// The pixels of the pages made now.
  size_t pixels() const;

 private:
  static constexpr int kBorder = 1;
  static constexpr int kWhite = 4;  // the white block's side, on a page used for batches
  static constexpr uint64_t kRefillFrames = 60;
  struct Run {
    int x, y, w;  // from x, w wide, the page is filled down to y
  };
  struct Page {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::vector<Run> sky;  // left to right, the whole width
    bool white = false;    // the block of white at its top left
  };
  bool NewPage(int w, int h);
  void Empty(Page& p);
  /// Makes the only page larger, emptied (twice as tall; once as tall as the largest size,
  /// twice as wide): false when it cannot grow.
  bool Grow();
  void Forget();
  /// Where on `p` a bw x bh place goes (its top left, and the first run under it).
  bool Find(const Page& p, int bw, int bh, int& x, int& y, size_t& first) const;
  void Take(Page& p, size_t first, int x, int y, int bw, int bh);

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  int size_ = 0;
  int firstW_ = 0, firstH_ = 0;  // the size the first page is made at
  bool growing_ = false;
  uint64_t frame_ = 0, startedAt_ = 0;
  bool growNext_ = false;
  SDL_ScaleMode mode_ = SDL_ScaleModeLinear;
  std::vector<Page> pages_;
  std::vector<uint32_t> edge_;  // a column of a picture's border, on its way to the page
  size_t maxPages_ = 0;
  std::vector<std::function<void()>> users_;
};

}  // namespace sf
