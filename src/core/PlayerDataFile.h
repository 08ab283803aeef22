#pragma once
// Loading and saving the PlayerData record as a file: what the save-and-load component needs,
// without deciding what the game does about a bad file (log, move it aside, start anew).
#include <string>

#include "core/PlayerData.h"
#include "platform/storage/File.h"

namespace sf {

struct PlayerDataLoad {
  enum class Status {
    Ok,      ///< `data` is the record from the file.
    Absent,  ///< No file at the path: `data` is a new record.
    Bad,     ///< A file is there but cannot be read or is no PlayerData file: see `reason`.
  };
  Status status = Status::Absent;
  /// The loaded record when Ok, otherwise a new record.
  PlayerData data;
  /// Why the file is bad ("cannot open ...", "class is Foo, not PlayerData"); empty otherwise.
  std::string reason;
};

/// Reads and decodes the file at `path`. Never throws.
PlayerDataLoad LoadPlayerDataFile(const std::string& path);

/// Encodes `data` and replaces the file at `path` atomically (see WriteFileAtomic).
FileResult SavePlayerDataFile(const std::string& path, const PlayerData& data);

}  // namespace sf
