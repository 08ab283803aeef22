#include "platform/storage/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <cerrno>
#include <cstring>

namespace sf {

namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// The directory part of `path`, for flushing it after a rename: "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

FileReadResult ReadWholeFile(const std::string& path, Links links, size_t maxBytes) {
  FileReadResult result;
  if (HoldsNul(path)) {
    result.error = "cannot open a file whose name holds a NUL byte";
    return result;
  }
  // Opened without waiting (a FIFO would wait for a writer), then looked at through the
  // descriptor: what is open is what is judged, whatever the name points at by then.
  const int noFollow = links == Links::NotFollow ? O_NOFOLLOW : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
  if (fd < 0) {
    if (errno == ELOOP && noFollow) result.error = "cannot read " + path + ": a link, which is not followed";
    else result.error = Reason("cannot open", path, errno);
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = Reason("cannot stat", path, errno);
    ::close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return result;
  }

  // Read to the end rather than trusting the size: the file may change under us.
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = Reason("cannot read", path, errno);
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      result.error = "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return result;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  result.bytes = std::move(bytes);
  return result;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

FileResult WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  FileResult result;
  if (HoldsNul(path)) {
    result.error = "cannot write a file whose name holds a NUL byte";
    return result;
  }
  // 1. The new content goes into a new temporary file beside the target (same file system, so
  //    the rename below is atomic). Its name is unique and made with O_EXCL: two games saving at
  //    once never share it, and nothing planted under a fixed name is followed or truncated.
  UniqueFile made = OpenUniqueFile(path + ".tmp-");
  int fd = made.fd;
  const std::string temp = fd >= 0 ? made.path : path + ".tmp-XXXXXX";
  if (fd < 0) {
    result.error = Reason("cannot create", temp, made.error);
    return result;
  }
  auto abandon = [&](const char* what) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    result.error = Reason(what, temp, error);
    return result;
  };
  if (!WriteAll(fd, bytes.data(), bytes.size())) return abandon("cannot write");

  // 2. On disk before the name points at it; otherwise a power cut after the rename could
  //    leave an empty file under the real name.
  if (::fsync(fd) != 0) return abandon("cannot flush");
  struct stat written {};
  if (::fstat(fd, &written) != 0) return abandon("cannot stat");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot close");

  // 3. The switch: readers see the old file or the new one, never a mix.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    result.error = Reason("cannot replace", path, error);
    return result;
  }
  // In a folder that others may write, the temporary name may have been given to something
  // else in between (a link to a file of theirs): then what was renamed is not this file, and
  // it does not stay under the game's name. Its target was never written.
  struct stat published {};
  if (::lstat(path.c_str(), &published) != 0 || published.st_ino != written.st_ino ||
      published.st_dev != written.st_dev) {
    ::unlink(path.c_str());
    result.error = "cannot replace " + path + ": " + temp + " was replaced by something else before it was renamed";
    return result;
  }

  // 4. Make the rename itself durable. The new content is already in place, so a directory
  //    that cannot be flushed (some file systems refuse) is not a failure of the save.
  int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }

  result.ok = true;
  return result;
}

FileResult WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  FileResult result;
  if (HoldsNul(path)) {
    result.error = "cannot write a file whose name holds a NUL byte";
    return result;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.error = Reason("cannot create", path, errno);
    return result;
  }
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    result.error = Reason("cannot write", path, errno);
    ::close(fd);
    return result;
  }
  // A network file system may report a failed write only here.
  if (::close(fd) != 0) {
    result.error = Reason("cannot write", path, errno);
    return result;
  }
  result.ok = true;
  return result;
}

UniqueFile OpenUniqueFile(const std::string& prefix) {
  UniqueFile made;
  std::vector<char> name(prefix.begin(), prefix.end());
  for (char c : std::string("XXXXXX")) name.push_back(c);
  name.push_back('\0');
  made.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (made.fd < 0) {
    made.error = errno;
    return made;
  }
  made.path = name.data();
  return made;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int RemoveLeftovers(const std::string& dir, std::initializer_list<const char*> prefixes) {
  return RemoveLeftovers(dir, [prefixes](const std::string& name) {
    for (const char* prefix : prefixes)
      if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
  });
}

int RemoveLeftovers(const std::string& dir, const std::function<bool(const std::string& name)>& isLeftover) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && isLeftover(name)) names.push_back(name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : names) removed += ::unlink((dir + "/" + name).c_str()) == 0 ? 1 : 0;
  return removed;
}

FileLock LockForProcessLife(const std::string& path) {
  FileLock lock;
  // Never through a link, never blocking on a FIFO; read-only when the folder is (a lock can be
  // taken on a descriptor open for reading).
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  int error = errno;
  if (fd < 0 && (error == EROFS || error == EACCES)) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // No file to open for reading either: the first reason (a read-only disk) says more.
    if (fd < 0 && errno != ENOENT) error = errno;
  }
  if (fd < 0) {
    lock.error = Reason("cannot open", path, error);
    return lock;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    lock.error = "cannot lock " + path + ": not a regular file";
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      lock.status = FileLock::Status::Taken;
      return lock;
    }
    lock.error = Reason("cannot lock", path, error);
    return lock;
  }
  // Kept open on purpose: the lock goes with the process (also when it is killed).
  lock.status = FileLock::Status::Held;
  return lock;
}

void TreatFileSizeLimitAsFullDisk() { ::signal(SIGXFSZ, SIG_IGN); }

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

FileMoveResult MoveAside(const std::string& path, const std::string& suffix) {
  FileMoveResult result;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    result.error = Reason("cannot move aside", path, errno);
    return result;
  }
  const std::string base = path + suffix;
  std::string target = base;
  for (int counter = 1; ::lstat(target.c_str(), &st) == 0; ++counter) {
    if (counter > 9999) {
      result.error = "cannot move aside " + path + ": every name from " + base + " to " + target + " is taken";
      return result;
    }
    target = base + "-" + std::to_string(counter);
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    result.error = Reason("cannot move aside", path, errno);
    return result;
  }
  result.ok = true;
  result.movedTo = target;
  return result;
}

FileResult EnsureDirectory(const std::string& path) {
  FileResult result;
  if (path.empty()) {
    result.error = "cannot create a directory with an empty path";
    return result;
  }
  // Each prefix that ends before a '/', then the whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      result.error = Reason("cannot create directory", part, errno);
      return result;
    }
    if (end == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    result.error = "cannot create directory " + path + ": something else is in the way";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace sf
