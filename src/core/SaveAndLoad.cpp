#include "core/SaveAndLoad.h"

#include "core/PlayerDataFile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"

namespace sf {

std::string SaveAndLoad::SavePath() { return Application::persistentDataPath() + "/" + fileName + fileFormat; }

PlayerData SaveAndLoad::init_newPlayerData() { return PlayerData{}; }

void SaveAndLoad::SetReadOnly(const std::string& why) {
  readOnlyReason_ = why;
  // Each call rearms the notice, so a new reason is logged at the next skipped save.
  toldReadOnly_ = false;
}

PlayerData SaveAndLoad::LoadGame() {
  std::string path = SavePath();
  Log::Write("save path:" + path);
  PlayerDataLoad loaded = LoadPlayerDataFile(path);
  switch (loaded.status) {
    case PlayerDataLoad::Status::Ok:
      return loaded.data;
    case PlayerDataLoad::Status::Bad: {
      if (!readOnlyReason_.empty()) {
        // The file belongs to the game that holds the directory: leave it where it is.
        Log::Write("The save file " + path + " could not be loaded (" + loaded.reason +
                   "); it is left as it is and a new record was started, which is not saved.");
        return init_newPlayerData();
      }
      // Keep the bad file for the player (or a bug report), then start over with a new record.
      std::string suffix = ".bad-" + std::to_string(static_cast<long long>(DeviceClock::NowSeconds()));
      // Moved before SaveGame runs, since that save replaces whatever stands at path.
      FileMoveResult moved = MoveAside(path, suffix);
      Log::Write("The save file " + path + " could not be loaded (" + loaded.reason + "); " +
                 (moved.ok ? "it was moved to " + moved.movedTo : "it could not be moved aside (" + moved.error + ")") +
                 " and a new record was started.");
      PlayerData fresh = init_newPlayerData();
      SaveGame(fresh);
      return fresh;
    }
    case PlayerDataLoad::Status::Absent:
      break;
  }
  PlayerData fresh = init_newPlayerData();
  // Needs no read-only test here: SaveGame makes it, and the new record is then returned unsaved.
  SaveGame(fresh);
  return fresh;
}

void SaveAndLoad::SaveGame(const PlayerData& gameSaveObject) {
  std::string path = SavePath();
  if (!readOnlyReason_.empty()) {
    if (!toldReadOnly_) Log::Write("Progress is not saved to " + path + " (" + readOnlyReason_ + ").");
    toldReadOnly_ = true;
    return;
  }
  FileResult r = SavePlayerDataFile(path, gameSaveObject);
  if (r.ok) return;
  // What is on disk now, looked at rather than assumed: a failure may come after the old file
  // was replaced, or there may never have been one.
  const bool kept = KindOf(path) == NameKind::File;
  Log::Write("The game could not be saved to " + path + " (" + r.error + "); " +
             (kept ? "the last saved file is kept." : "no save file is left there; the next change is saved again."));
}

}  // namespace sf
