#pragma once
// Many small pictures on a few large textures, so that drawing one after another stays one
// batch. Pictures are placed on shelves, each of about one height, with a border of their own
// edge pixels repeated (filtering at its edge then reads what it would read on a texture of its
// own). A picture larger than a page gets no place (the caller gives it its own texture).
#include <SDL.h>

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

  /// Pages of `size` x `size`, filtered by `mode`, made as they are needed on `sdl`; what
  /// `batch` has waiting is drawn before a page changes.
  void Open(SDL_Renderer* sdl, DrawBatch* batch, int size, SDL_ScaleMode mode) {
    r_ = sdl;
    batch_ = batch;
    size_ = size;
    mode_ = mode;
  }
  /// Frees every page (every place given out is gone).
  void Close();
  /// Pages shared by several users: at most `pages` of them; when one more is needed, every
  /// user's `forget` is called (each drops every place it was given), the pages are emptied,
  /// and filling starts again. 0: no bound.
  void SetMaxPages(size_t pages) { maxPages_ = pages; }
  void OnReset(std::function<void()> forget) { users_.push_back(std::move(forget)); }
  /// Every user forgets its places and the pages are freed (what is drawn next is made again).
  void StartOver();
  /// Puts w x h ARGB pixels (`pitch` bytes a row) on a page. False when they do not fit on one
  /// or no page can be made.
  bool Put(const void* pixels, int pitch, int w, int h, Place& out);
  size_t pages() const { return pages_.size(); }

 private:
  static constexpr int kBorder = 1;
  static constexpr int kWhite = 4;  // the white block's side, on a page used for batches
  struct Shelf {
    int y, h, x;  // its top, height and how far it is filled
  };
  struct Page {
    SDL_Texture* tex = nullptr;
    std::vector<Shelf> shelves;
    int penY = 0;        // where the next shelf starts
    bool white = false;  // the block of white at its top left
  };
  bool NewPage();

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  int size_ = 0;
  SDL_ScaleMode mode_ = SDL_ScaleModeLinear;
  std::vector<Page> pages_;
  std::vector<uint32_t> scratch_;
  size_t maxPages_ = 0;
  std::vector<std::function<void()>> users_;
};

}  // namespace sf
