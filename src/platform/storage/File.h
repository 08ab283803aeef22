#pragma once
// Small file helpers for the save file and other data-dir files. POSIX underneath; every
// failure comes back as a reason string ("cannot create /x/save.dat.tmp: Permission denied"),
// nothing throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sf {

struct FileResult {
  bool ok = false;
  /// What failed and why; empty when ok.
  std::string error;
  explicit operator bool() const { return ok; }
};

struct FileReadResult {
  /// The whole content; empty optional when the file could not be read.
  std::optional<std::vector<uint8_t>> bytes;
  std::string error;
};

struct FileMoveResult {
  bool ok = false;
  /// Where the file went.
  std::string movedTo;
  std::string error;
};

/// Reads the whole file. Refuses anything larger than `maxBytes` (a save file is tiny; a huge
/// file in its place is not read into memory).
FileReadResult ReadWholeFile(const std::string& path, size_t maxBytes = 16u << 20);

/// True when something (a file, a directory...) exists at `path`.
bool FileExists(const std::string& path);

/// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the
/// old content or the new one: writes `path`.tmp in the same directory, flushes it to disk,
/// renames it over `path`, then flushes the directory. On failure the old file is untouched and
/// the temporary file is removed.
FileResult WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

/// Renames `path` to `path` + `suffix` (e.g. ".bad-1712345678") to keep a bad file for a look
/// later; when that name is taken, `path` + `suffix` + "-1", "-2", ... Never overwrites.
FileMoveResult MoveAside(const std::string& path, const std::string& suffix);

/// Creates the directory and its missing parents (mkdir -p). Ok when it already exists.
FileResult EnsureDirectory(const std::string& path);

}  // namespace sf
