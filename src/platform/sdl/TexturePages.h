#pragma once
// Many small pictures on a few large textures, so that drawing one after another stays one
// batch. Pictures are placed on shelves, each with a border of its own edge pixels repeated
// (filtering at its edge then reads what it would read on a texture of its own). A picture
// larger than a page gets no place (the caller gives it its own texture).
#include <SDL.h>

#include <cstdint>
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
  /// Puts w x h ARGB pixels (`pitch` bytes a row) on a page. False when they do not fit on one
  /// or no page can be made.
  bool Put(const void* pixels, int pitch, int w, int h, Place& out);
  size_t pages() const { return pages_.size(); }

 private:
  static constexpr int kBorder = 1;
  struct Page {
    SDL_Texture* tex = nullptr;
    int penX = 0, penY = 0, rowH = 0;  // the shelf being filled
  };
  bool NewPage();

  SDL_Renderer* r_ = nullptr;
  DrawBatch* batch_ = nullptr;
  int size_ = 0;
  SDL_ScaleMode mode_ = SDL_ScaleModeLinear;
  std::vector<Page> pages_;
  std::vector<uint32_t> scratch_;
};

}  // namespace sf
