#pragma once
// The start-up steps that touch the file system: where the data and the assets are, and
// whether they are usable. Each returns what it found; main() decides what to say and do.
#include <string>
#include <vector>

namespace sf {

/// The user's data directory for the game: $XDG_DATA_HOME/stairfall, else
/// $HOME/.local/share/stairfall (where SDL_GetPrefPath puts it on Linux); "./stairfall-data"
/// when neither variable is set. Arguments are the variables' values or null.
std::string DefaultDataDir(const char* xdgDataHome, const char* home);

/// The directory the running program lives in (through /proc/self/exe, else argv[0]).
std::string ExecutableDir(const char* argv0);

/// Where an installed game's assets are, seen from the folder of its program (the build sets it
/// from the install layout: ../share/games/stairfall/assets for /usr/games/stairfall).
#ifdef STAIRFALL_ASSETS_FROM_BINDIR
inline constexpr const char* kInstalledAssets = STAIRFALL_ASSETS_FROM_BINDIR;
#else
inline constexpr const char* kInstalledAssets = "../share/stairfall/assets";
#endif

/// True when `exeDir` is a CMake build folder (it holds CMakeCache.txt): the game as `make build`
/// leaves it, not an installed one.
bool IsBuildFolder(const std::string& exeDir);

/// The asset root: `envAssets` (STAIRFALL_ASSETS) when set, else <exeDir>/assets, else
/// <exeDir>/<installed> (an installed game). When neither exists, the usual place, for the
/// missing-file message: <exeDir>/assets in a build folder, else the installed place written
/// without "..": /usr/share/games/stairfall/assets for /usr/games/stairfall.
std::string FindAssetRoot(const char* envAssets, const std::string& exeDir, const char* installed = kInstalledAssets);

/// What the missing-file message tells the player to do: check STAIRFALL_ASSETS when it is set,
/// rebuild in a build folder, else reinstall the package.
std::string AssetRemedy(const char* envAssets, const std::string& exeDir);

/// The font every text uses, relative to the asset root.
inline constexpr const char* kFontFile = "fonts/DejaVuSans-Bold.ttf";

/// The first file or folder the game cannot start without (the font, sprites/, Sound/) that is
/// missing under `root`, as a full path; "" when all are there. With an asset maker (the
/// page's, platform/engine/MadeAssets.h) there is no sprites/ to look for.
std::string FirstMissingAsset(const std::string& root);

/// Every sound the game plays, relative to the asset root: the effects played by name, the
/// character's clips and the music ("Sound/SE/se_yes.ogg", ...).
std::vector<std::string> GameSoundFiles();

/// The first of the game's sounds under `root` that is missing or not a whole Ogg Vorbis
/// stream, as a full path; "" when all are good. `missing` tells which of the two; `why` says
/// what is wrong with a damaged one ("page 3 fails its checksum"). A sound the asset maker makes
/// (the page's music, platform/engine/MadeAssets.h) is no file and is not looked for.
std::string FirstBadSound(const std::string& root, bool& missing, std::string& why);

}  // namespace sf
