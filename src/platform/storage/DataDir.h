#pragma once
// The data directory (the save, the recordings, the log): opened once at start-up, without
// following a link, and locked for the process's life so that one game at a time writes there.
// The lock is on the directory itself, not on a name in it: deleting, replacing or renaming any
// file in it, or renaming the directory, leaves the lock with the game that holds it. Every path
// under the directory is then reached from its descriptor (see SetDataDirectory).
#include <string>

namespace sf {

struct DataDirState {
  enum class Status {
    Held,    ///< This game holds the directory: it saves, records and tidies.
    Taken,   ///< Another game holds it: this one reads and writes nothing of it.
    Failed,  ///< It cannot be opened or locked (see `error`): this one writes nothing there either.
  };
  Status status = Status::Failed;
  /// Why it cannot be locked (Failed).
  std::string error;
  /// Why nothing can be written there, for a holder ("" when a file could be written).
  std::string unwritable;
};

/// Creates `path` when missing (its new folders 0700), opens it (a link at its own name is
/// refused: the folder, not where a name leads) and locks it without waiting. On a file system
/// that cannot lock a folder (some network ones), the lock is the file `.lock` in it. The
/// descriptor stays open, and so the lock held, until the process ends.
DataDirState OpenDataDir(const std::string& path);

}  // namespace sf
