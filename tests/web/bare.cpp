// The yardstick for the page's start-up time: SDL on the page's canvas with the same libraries,
// options and renderer as the game, drawing one colour on every animation frame. The time from
// navigation to its first drawn frame is what the toolchain and the browser cost before any of
// the game's own work (its wasm, its data, its scenes).
#include <SDL.h>
#include <emscripten.h>

namespace {
SDL_Renderer* g_renderer = nullptr;
bool g_first = true;

void Frame() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(g_renderer, 40, 90, 200, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderPresent(g_renderer);
  if (g_first) {
    g_first = false;
    EM_ASM({
      Module['stairfallFirstFrameAt'] = performance.now();
      if (Module['onFirstFrame']) Module['onFirstFrame']();
    });
  }
}
}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The window as the game makes it (src/platform/web/WebBackend.cpp).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_Window* window =
      SDL_CreateWindow("bare", 0, 0, 540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  if (!window) return 1;
  g_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!g_renderer) return 1;
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
