#pragma once
#include <string>

#include "core/PlayerData.h"
#include "platform/engine/Object.h"

namespace sf {

/// Turns the player's record into <data dir>/save.dat and back. Lives on "GM".
class SaveAndLoad : public Component {
 public:
  const char* TypeName() const override { return "SaveAndLoad"; }

  /// The saved record; a new one (saved at once) when there is no file. A file that cannot be
  /// read or decoded is moved aside (save.dat.bad-<unix time>), logged, and a new record saved.
  PlayerData LoadGame();
  /// A record with the values of a first launch.
  PlayerData init_newPlayerData();
  /// Replaces the file with this record, atomically; a failure is logged and leaves the old
  /// file as it was.
  void SaveGame(const PlayerData& gameSaveObject);

  /// <data dir>/save.dat
  static std::string SavePath();

  /// From now on nothing is written to the data directory: saves, the new record of a first
  /// launch and moving a bad file aside are skipped (another game holds the directory and its
  /// progress must not be overwritten). The record still loads. `why` is logged at the first
  /// skipped save. Empty `why` writes again.
  static void SetReadOnly(const std::string& why);
  /// Why saves are skipped; empty while the game saves.
  static const std::string& readOnlyReason() { return readOnlyReason_; }

 private:
  static inline const std::string fileName = "save";
  static inline const std::string fileFormat = ".dat";
  static inline std::string readOnlyReason_;
  static inline bool toldReadOnly_ = false;
};

}  // namespace sf
