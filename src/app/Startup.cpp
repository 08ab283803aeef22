/*
 * Works out where the game keeps its data and its assets, then checks that the assets can be used.
 * ExecutableDir's answer feeds FindAssetRoot and AssetRemedy, which agree on what counts as a
 * build folder. The two checks take an asset root and return the first bad path, or an empty
 * string when nothing is wrong. Both ask assetMaker(), so a maker has to be set before they run or
 * its made assets are looked for on disk.
 */
#include "app/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/audio/OggInfo.h"
#include "platform/engine/MadeAssets.h"
#include "platform/storage/File.h"

namespace sf {
namespace {
bool IsDirectory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder passes as a folder; a failed stat counts as
  // absent.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// "/usr/games/../share/x" as "/usr/share/x": the path's "." and ".." taken out by their text.
std::string WithoutDotDots(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes path.size(), so the empty piece after a trailing slash is read and dropped;
  // substr allows that position.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // A relative path keeps its leading "..", since nothing before it can be cancelled; at the
      // root of an absolute path it is dropped, as "/.." is "/".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (path.empty() || path[0] != '/') parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}
}  // namespace

bool IsBuildFolder(const std::string& exeDir) { return IsFile(exeDir + "/CMakeCache.txt"); }

// Tests in the same order as FindAssetRoot, so the advice fits the folder that was chosen.
std::string AssetRemedy(const char* envAssets, const std::string& exeDir) {
  if (envAssets && *envAssets)
    return "STAIRFALL_ASSETS names that folder: point it at the game's assets, or unset it.";
  if (IsBuildFolder(exeDir)) return "Rebuild the game (make build).";
  return "Reinstall the package (sudo apt-get install --reinstall stairfall), or the game as you installed it.";
}

std::string DefaultDataDir(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome) return WithoutTrailingSlash(xdgDataHome) + "/stairfall";
  if (home && *home) return WithoutTrailingSlash(home) + "/.local/share/stairfall";
  return "./stairfall-data";
}

std::string ExecutableDir(const char* argv0) {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives -1 and falls back to argv0.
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
  // Neither folder exists here, so the path only serves the message. The one returned above keeps
  // its "..", because removing it by text could name another folder when a link is involved.
  return IsBuildFolder(exeDir) ? beside : WithoutDotDots(there);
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
    // The maker is asked by name without extension, "Sound/SE/se_yes" for "Sound/SE/se_yes.ogg";
    // the length it reports is not used.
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
