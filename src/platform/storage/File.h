#pragma once
// Small file helpers for the save file and other data-dir files. POSIX underneath; every
// failure comes back as a reason string ("cannot create /x/save.dat.tmp: Permission denied"),
// nothing throws.
#include <cstdint>
#include <functional>
#include <initializer_list>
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

/// Whether a read goes through a symbolic link at the file's name.
enum class Links {
  Follow,     ///< The game's own installed files (a package may link them).
  NotFollow,  ///< Files in the data directory: a link there is someone else's, never read.
};

/// Reads the whole file. Refuses anything larger than `maxBytes` (a save file is tiny; a huge
/// file in its place is not read into memory) and anything but a regular file, which is opened
/// without waiting and looked at through its descriptor (a FIFO in the file's place does not hang
/// the reader). With Links::NotFollow a link at `path` is refused unopened.
FileReadResult ReadWholeFile(const std::string& path, Links links = Links::Follow, size_t maxBytes = 16u << 20);

/// Writes all of `data` to `fd`, again after EINTR and short writes; false on an error or a
/// write that takes nothing.
bool WriteAll(int fd, const void* data, size_t size);

/// True when something (a file, a directory...) exists at `path`.
bool FileExists(const std::string& path);

/// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the
/// old content or the new one: writes a new temporary file `path`.tmp-XXXXXX in the same
/// directory (a unique name, created with O_EXCL, mode 0600: nothing planted under that name is
/// followed or truncated), flushes it to disk, renames it over `path`, then flushes the
/// directory. A symlink at `path` is replaced, its target untouched. On failure the old file is
/// untouched and the temporary file is removed. Every file the game names itself in the data
/// directory (the save, the shared picture) is written this way: the bytes go through the
/// descriptor that created the temporary file, which is never opened again by its name (in a
/// folder others may write, that name could be a link by then).
FileResult WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

/// Writes `bytes` to the file a person named (a screenshot's FILE): created 0644 or truncated,
/// links followed, every write and the close checked, so a full disk or /dev/full is a failure.
FileResult WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

/// A new file of mode 0600 named `prefix` + six random characters (created with O_EXCL and O_NOFOLLOW,
/// so a link planted under the name is never followed), open for writing, close-on-exec. On
/// failure `fd` is negative and `error` holds errno's value. Write through `fd`: the name may
/// lead elsewhere by the time it is opened again.
struct UniqueFile {
  int fd = -1;
  std::string path;
  int error = 0;
};
UniqueFile OpenUniqueFile(const std::string& prefix);

/// The path without its trailing slashes ("/" stays "/").
std::string WithoutTrailingSlash(std::string path);

/// Removes the entries of `dir` whose names begin with one of `prefixes` (temporary files that
/// a killed game left behind); links are removed, never followed, and a `dir` under the data
/// directory that is a link is not listed. Returns how many went.
int RemoveLeftovers(const std::string& dir, std::initializer_list<const char*> prefixes);
/// The same for the entries whose names `isLeftover` picks.
int RemoveLeftovers(const std::string& dir, const std::function<bool(const std::string& name)>& isLeftover);

/// Removes the file (not a directory); false when it could not.
bool RemoveFile(const std::string& path);

/// Renames `from` over `to` (atomic; a link at `to` is replaced, not followed); on failure
/// `from` is removed.
FileResult RenameOver(const std::string& from, const std::string& to);

/// Where a name leads, the name itself looked at (a link is a Link, never followed).
enum class NameKind { Missing, File, Link, Folder, Other, Unknown };
/// What is at `path` (Unknown, with the reason in `why`, when it cannot be looked at).
NameKind KindOf(const std::string& path, std::string* why = nullptr);

/// Creates a new file at `path` for writing (0600, O_EXCL, never through a link), with `flags`
/// added (O_APPEND). The descriptor, or -1 and the reason in `why`.
int CreateNewFile(const std::string& path, int flags, std::string& why);

/// From now on the paths under `path` (the data directory, open as `fd`, which stays open) are
/// reached from `fd`: every folder on the way and the file itself opened without following a
/// link, so that nothing outside the directory is ever read, written or removed through a name
/// planted in it. Every function here that takes a path does so. With fd -1 and a `refusal`
/// (a directory that could not be opened), nothing under `path` is opened: each call fails with
/// it. -1 without one forgets the directory.
void SetDataDirectory(int fd, const std::string& path, const std::string& refusal = "");

/// Past a file-size limit (RLIMIT_FSIZE) the system would end the process (SIGXFSZ) at the
/// write that crosses it; after this call that write fails with EFBIG instead, and the callers
/// handle it as they handle a full disk. Called once, at start-up.
void TreatFileSizeLimitAsFullDisk();

/// True when `path` holds a NUL byte: the system would see a shorter name than the game reports.
bool HoldsNul(const std::string& path);

/// Renames `path` to `path` + `suffix` (e.g. ".bad-1712345678") to keep a bad file for a look
/// later; when that name is taken, `path` + `suffix` + "-1", "-2", ... Never overwrites.
FileMoveResult MoveAside(const std::string& path, const std::string& suffix);

/// Creates the directory and its missing parents (mkdir -p), each new one private (0700). Ok
/// when it already exists; an existing folder keeps its mode. Under the data directory a link in
/// the way is refused ("a link, which is not followed"), never followed.
FileResult EnsureDirectory(const std::string& path);

}  // namespace sf
