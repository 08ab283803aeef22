// Counts the textures a program makes, frame by frame: loaded with LD_PRELOAD, it stands in
// for SDL_CreateTexture, SDL_CreateTextureFromSurface and SDL_RenderPresent, passes each call
// on to SDL, and at exit writes to stderr (or to TEXTURE_COUNT_OUT) how many textures were made
// in all and after the first TEXTURE_COUNT_AFTER presented frames (60 unless set), in how
// many frames, and the places in the program that made those late ones (addresses in the
// executable, for addr2line -f -C -e PROGRAM; TEXTURE_COUNT_STACK=N walks N callers up).
//
//   LD_PRELOAD=build/bench/libtexture_count.so build/stairfall --scene MenuScene --autoplay --frames 600
//   (or window_frames ... --env LD_PRELOAD=$PWD/build/bench/libtexture_count.so)
#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Counts {
  std::mutex lock;
  long frames = 0, after = 60, total = 0, late = 0, lateFrames = 0, lastLateFrame = -1;
  int depth = 1;
  std::map<std::string, long> places;  // of the late textures
  Counts() {
    if (const char* a = std::getenv("TEXTURE_COUNT_AFTER")) after = std::atol(a);
    if (const char* d = std::getenv("TEXTURE_COUNT_STACK")) depth = std::max(1, std::min(8, std::atoi(d)));
  }
  ~Counts() {
    FILE* out = stderr;
    if (const char* path = std::getenv("TEXTURE_COUNT_OUT"))
      if (FILE* f = std::fopen(path, "w")) out = f;
    std::fprintf(out, "textures made: %ld in %ld presented frames; %ld after frame %ld, in %ld frames\n", total,
                 frames, late, after, lateFrames);
    for (const auto& [where, n] : places) std::fprintf(out, "  %6ld  %s\n", n, where.c_str());
    if (out != stderr) std::fclose(out);
  }
};
Counts& C() {
  static Counts c;
  return c;
}

// The address in the file it belongs to (the executable is position-independent).
std::string Where(void* addr) {
  Dl_info info{};
  char buf[64];
  if (dladdr(addr, &info) && info.dli_fbase) {
    std::snprintf(buf, sizeof buf, "0x%zx", static_cast<size_t>(static_cast<char*>(addr) - static_cast<char*>(info.dli_fbase)));
    std::string file = info.dli_fname ? info.dli_fname : "?";
    const size_t slash = file.rfind('/');
    return (slash == std::string::npos ? file : file.substr(slash + 1)) + "+" + buf;
  }
  std::snprintf(buf, sizeof buf, "%p", addr);
  return buf;
}

void Made() {
  Counts& c = C();
  void* stack[10];
  const int n = backtrace(stack, 2 + c.depth);
  std::lock_guard<std::mutex> hold(c.lock);
  ++c.total;
  if (c.frames < c.after) return;
  ++c.late;
  if (c.lastLateFrame != c.frames) {
    ++c.lateFrames;
    c.lastLateFrame = c.frames;
  }
  std::string where;
  for (int i = 2; i < n; ++i) where += (i > 2 ? " < " : "") + Where(stack[i]);
  ++c.places[where];
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, Uint32 format, int access, int w, int h) {
  static auto next = Next<SDL_Texture* (*)(SDL_Renderer*, Uint32, int, int, int)>("SDL_CreateTexture");
  Made();
  return next(r, format, access, w, h);
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* r, SDL_Surface* s) {
  static auto next = Next<SDL_Texture* (*)(SDL_Renderer*, SDL_Surface*)>("SDL_CreateTextureFromSurface");
  Made();
  return next(r, s);
}

void SDL_RenderPresent(SDL_Renderer* r) {
  static auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  next(r);
  std::lock_guard<std::mutex> hold(C().lock);
  ++C().frames;
}
}
