#include "app/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/audio/OggInfo.h"
#include "platform/engine/MadeAssets.h"
#include "platform/storage/File.h"

namespace sf {
namespace {
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string DefaultDataDir(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome) return WithoutTrailingSlash(xdgDataHome) + "/stairfall";
  if (home && *home) return WithoutTrailingSlash(home) + "/.local/share/stairfall";
  return "./stairfall-data";
}

std::string ExecutableDir(const char* argv0) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string FindAssetRoot(const char* envAssets, const std::string& exeDir, const char* installed) {
  if (envAssets && *envAssets) return WithoutTrailingSlash(envAssets);
  std::string beside = exeDir + "/assets";
  if (IsDirectory(beside)) return beside;
  std::string there = exeDir + "/" + installed;
  if (IsDirectory(there)) return there;
  return beside;
}

std::string FirstMissingAsset(const std::string& root) {
  std::string font = root + "/" + kFontFile;
  if (!IsFile(font)) return font;
  for (const char* dir : {"sprites", "Sound"}) {
    // The asset maker (the page's) draws every sprite: no folder of them.
    if (assetMaker() && std::strcmp(dir, "sprites") == 0) continue;
    if (!IsDirectory(root + "/" + dir)) return root + "/" + dir;
  }
  return "";
}

std::vector<std::string> GameSoundFiles() {
  std::vector<std::string> files;
  for (const char* effect : names::kSoundEffects) files.push_back(std::string(names::kSoundSE) + effect + kClipExtension);
  for (const char* clip : {names::kClipMove, names::kClipItem, names::kClipDead, names::kMusic})
    files.push_back(std::string(clip) + kClipExtension);
  return files;
}

std::string FirstBadSound(const std::string& root, bool& missing, std::string& why) {
  missing = false;
  why.clear();
  AssetMaker* maker = assetMaker();
  for (const std::string& file : GameSoundFiles()) {
    // A sound the program makes itself is no file.
    double seconds = 0;
    if (maker && maker->MakesSound(file.substr(0, file.size() - std::strlen(kClipExtension)), seconds)) continue;
    const std::string path = root + "/" + file;
    if (!IsFile(path)) {
      missing = true;
      return path;
    }
    // A file that is there but will not play would leave the game silent, or stop a loop short.
    OggInfo info = ReadOggInfo(path);
    if (!info.ok()) {
      why = info.error;
      return path;
    }
  }
  return "";
}

}  // namespace sf
