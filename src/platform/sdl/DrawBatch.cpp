#include "platform/sdl/DrawBatch.h"

namespace sf {

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color c, double angleDeg,
                     int flip) {
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  ++calls_;
  if (angleDeg == 0 && flip == 0) SDL_RenderCopyF(r_, tex, src, &dst);
  else SDL_RenderCopyExF(r_, tex, src, &dst, angleDeg, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void DrawBatch::Copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color c) {
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  ++calls_;
  SDL_RenderCopy(r_, tex, &src, &dst);
}

void DrawBatch::Fill(const SDL_FRect& box, SDL_Color c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);  // the same pixels, no blending
  ++calls_;
  SDL_RenderFillRectF(r_, &box);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void DrawBatch::Fill(const SDL_Rect& box, SDL_Color c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  ++calls_;
  SDL_RenderFillRect(r_, &box);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void DrawBatch::Triangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices) {
  ++calls_;
  SDL_RenderGeometry(r_, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

void DrawBatch::Clip(const SDL_Rect* rect) {
  Flush();
  SDL_RenderSetClipRect(r_, rect);
}

}  // namespace sf
