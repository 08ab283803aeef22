#include "platform/storage/DataDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/storage/File.h"

namespace sf {
namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// A folder that cannot be locked: the lock is the file `.lock` in it (never through a link, never
// blocking on a FIFO; read-only when the folder is). -1 and the reason when it cannot be taken;
// `taken` when another game holds it.
int LockFileIn(int dir, const std::string& path, bool& taken, std::string& why) {
  const std::string name = ".lock", shown = path + "/" + name;
  int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  int error = errno;
  if (fd < 0 && (error == EROFS || error == EACCES)) {
    fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) error = errno;
  }
  if (fd < 0) {
    why = Reason("cannot open", shown, error);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "cannot lock " + shown + ": not a regular file";
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    ::close(fd);
    taken = error == EWOULDBLOCK;
    if (!taken) why = Reason("cannot lock", shown, error);
    return -1;
  }
  return fd;
}

// Whether a file can be made in the folder: permissions alone do not tell (read-only mounts,
// ACLs). A new file of a unique name, removed at once.
std::string Unwritable(const std::string& path) {
  UniqueFile probe = OpenUniqueFile(path + "/.write-test-");
  if (probe.fd < 0) return std::strerror(probe.error);
  bool wrote = ::write(probe.fd, "ok", 2) == 2;
  int error = errno;
  if (::close(probe.fd) != 0 && wrote) {
    wrote = false;
    error = errno;
  }
  RemoveFile(probe.path);
  return wrote ? "" : std::strerror(error);
}

}  // namespace

DataDirState OpenDataDir(const std::string& path) {
  DataDirState state;
  FileResult made = EnsureDirectory(path);
  const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    const int error = errno;
    if (KindOf(path) == NameKind::Link) state.error = "cannot open " + path + ": a link, which is not followed";
    else if (!made) state.error = made.error;
    else state.error = Reason("cannot open", path, error);
    state.unwritable = state.error;
    SetDataDirectory(-1, path, state.error);
    return state;
  }
  if (::flock(dir, LOCK_EX | LOCK_NB) == 0) {
    state.status = DataDirState::Status::Held;
  } else if (errno == EWOULDBLOCK) {
    state.status = DataDirState::Status::Taken;
  } else {
    bool taken = false;
    if (LockFileIn(dir, path, taken, state.error) >= 0) state.status = DataDirState::Status::Held;
    else if (taken) state.status = DataDirState::Status::Taken;
  }
  // Kept open on purpose: the lock goes with the process (also when it is killed), and every
  // name under the directory is reached from here.
  SetDataDirectory(dir, path);
  // Only the holder tries a write: a game beside it writes nothing in its directory.
  if (state.status == DataDirState::Status::Held) state.unwritable = Unwritable(path);
  return state;
}

}  // namespace sf
