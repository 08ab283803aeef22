#include "platform/storage/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <cerrno>
#include <cstring>

namespace sf {

namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// The directory part of `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The data directory, once it is open: names under it are reached from this descriptor.
struct Root {
  int fd = -1;
  std::string path;
  std::string refusal;  // why nothing under `path` is opened (a directory that could not be)
};
Root& TheRoot() {
  static Root root;
  return root;
}

// A folder open for names relative to it (the *at calls). Under the data directory it is reached
// from the directory's descriptor, each folder on the way opened without following a link;
// elsewhere (a path a person named, the game's own files) by its path as given.
class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (own_ && fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  const std::string& error() const { return error_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Opens the folder `dir`; with `create`, the missing folders under the data directory are made
  // (0700) on the way.
  bool Open(const std::string& dir, bool create) {
    const Root& root = TheRoot();
    if (!root.refusal.empty() && (dir == root.path || dir.compare(0, root.path.size() + 1, root.path + "/") == 0))
      return Fail(root.refusal);
    if (root.fd >= 0 && dir == root.path) {
      fd_ = root.fd;
      return true;
    }
    if (root.fd < 0 || dir.size() <= root.path.size() || dir.compare(0, root.path.size(), root.path) != 0 ||
        dir[root.path.size()] != '/') {
      fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      own_ = fd_ >= 0;
      if (fd_ < 0) error_ = Reason("cannot open", dir, errno);
      return fd_ >= 0;
    }
    fd_ = root.fd;
    std::string sofar = root.path;
    for (size_t at = root.path.size() + 1; at <= dir.size();) {
      size_t end = dir.find('/', at);
      if (end == std::string::npos) end = dir.size();
      const std::string part = dir.substr(at, end - at);
      at = end + 1;
      if (part.empty()) continue;
      sofar += "/" + part;
      if (part == "." || part == "..") return Fail("cannot open " + sofar + ": a name that leaves its folder");
      if (create && ::mkdirat(fd_, part.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail(Reason("cannot create directory", sofar, errno));
      const int next = ::openat(fd_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(fd_, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
          return Fail("cannot open " + sofar + ": a link, which is not followed");
        if (error == ENOTDIR) return Fail("cannot open " + sofar + ": not a folder");
        return Fail(Reason("cannot open", sofar, error));
      }
      if (own_) ::close(fd_);
      fd_ = next;
      own_ = true;
    }
    return true;
  }

 private:
  bool Fail(std::string why) {
    if (own_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    own_ = false;
    error_ = std::move(why);
    return false;
  }
  int fd_ = -1;
  bool own_ = false;
  std::string error_;
};

// A new file of mode 0600 in `folder` named `prefix` + six random characters, made with O_EXCL
// and O_NOFOLLOW: nothing planted under the name is followed or truncated.
int CreateUnique(const Folder& folder, const std::string& prefix, std::string& name, int& error) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = static_cast<uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull ^
                          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&name));
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state ^= static_cast<uint64_t>(now.tv_nsec) + (static_cast<uint64_t>(now.tv_sec) << 20);
    name = prefix;
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      name += kChars[(state >> 33) % (sizeof kChars - 1)];
    }
    const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = errno;
  return -1;
}

}  // namespace

void SetDataDirectory(int fd, const std::string& path, const std::string& refusal) {
  TheRoot().fd = fd;
  TheRoot().path = fd >= 0 || !refusal.empty() ? path : std::string();
  TheRoot().refusal = fd >= 0 ? std::string() : refusal;
}

NameKind KindOf(const std::string& path, std::string* why) {
  Folder folder;
  if (!folder.Open(DirectoryOf(path), false)) {
    if (why) *why = folder.error();
    return NameKind::Unknown;
  }
  struct stat st {};
  if (::fstatat(folder.fd(), NameOf(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return NameKind::Missing;
    if (why) *why = Reason("cannot look at", path, errno);
    return NameKind::Unknown;
  }
  if (S_ISREG(st.st_mode)) return NameKind::File;
  if (S_ISLNK(st.st_mode)) return NameKind::Link;
  if (S_ISDIR(st.st_mode)) return NameKind::Folder;
  return NameKind::Other;
}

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
  Folder folder;
  if (!folder.Open(DirectoryOf(path), false)) {
    result.error = folder.error();
    return result;
  }
  int fd = ::openat(folder.fd(), NameOf(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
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
  Folder folder;
  struct stat st {};
  return folder.Open(DirectoryOf(path), false) && ::fstatat(folder.fd(), NameOf(path).c_str(), &st, 0) == 0;
}

FileResult WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  FileResult result;
  if (HoldsNul(path)) {
    result.error = "cannot write a file whose name holds a NUL byte";
    return result;
  }
  Folder folder;
  if (!folder.Open(DirectoryOf(path), false)) {
    result.error = "cannot create " + path + ".tmp-XXXXXX (" + folder.error() + ")";
    return result;
  }
  const std::string name = NameOf(path);
  const std::string dir = DirectoryOf(path);
  // In a folder others may write, the temporary name can be given to something else before the
  // rename (see step 3); the write is made again under a new name, a few times.
  for (int attempt = 0;; ++attempt) {
    // 1. The new content goes into a new temporary file beside the target (same file system, so
    //    the rename below is atomic). Its name is unique and made with O_EXCL: two games saving
    //    at once never share it, and nothing planted under a fixed name is followed or truncated.
    std::string temp;
    int made = 0;
    int fd = CreateUnique(folder, name + ".tmp-", temp, made);
    if (fd < 0) {
      result.error = Reason("cannot create", path + ".tmp-XXXXXX", made);
      return result;
    }
    const std::string tempPath = dir + "/" + temp;
    auto abandon = [&](const char* what) {
      int error = errno;
      if (fd >= 0) ::close(fd);
      ::unlinkat(folder.fd(), temp.c_str(), 0);
      result.error = Reason(what, tempPath, error);
      return result;
    };
    if (!WriteAll(fd, bytes.data(), bytes.size())) return abandon("cannot write");

    // 2. On disk before the name points at it; otherwise a power cut after the rename could
    //    leave an empty file under the real name.
    if (::fsync(fd) != 0) return abandon("cannot flush");
    struct stat written {};
    if (::fstat(fd, &written) != 0) return abandon("cannot stat");

    // 3. The switch: readers see the old file or the new one, never a mix. The file stays open
    //    until it is known to be what was renamed: a closed file that someone else unlinked is
    //    freed, and its inode number may be handed at once to whatever they put in its place.
    if (::renameat(folder.fd(), temp.c_str(), folder.fd(), name.c_str()) != 0) {
      int error = errno;
      ::close(fd);
      ::unlinkat(folder.fd(), temp.c_str(), 0);
      result.error = Reason("cannot replace", path, error);
      return result;
    }
    // What was renamed may not be this file (the temporary name was given to a link of someone
    // else's in between): then it does not stay under the game's name, its target never written.
    struct stat published {};
    const bool ours = ::fstatat(folder.fd(), name.c_str(), &published, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(published.st_mode) && published.st_ino == written.st_ino &&
                      published.st_dev == written.st_dev;
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    fd = -1;
    if (!ours) {
      ::unlinkat(folder.fd(), name.c_str(), 0);
      if (attempt < 3) continue;
      result.error = "cannot replace " + path + ": its temporary file was replaced by something else before it was renamed";
      return result;
    }
    if (closeError != 0) {
      result.error = Reason("cannot close", path, closeError);
      return result;
    }
    break;
  }

  // 4. Make the rename itself durable. The new content is already in place, so a directory
  //    that cannot be flushed (some file systems refuse) is not a failure of the save.
  ::fsync(folder.fd());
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
  Folder folder;
  if (!folder.Open(DirectoryOf(prefix), false)) {
    made.error = errno ? errno : ENOENT;
    return made;
  }
  std::string name;
  made.fd = CreateUnique(folder, NameOf(prefix), name, made.error);
  if (made.fd >= 0) made.path = DirectoryOf(prefix) + "/" + name;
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
  Folder folder;
  if (!folder.Open(dir, false)) return 0;
  // A descriptor of its own (a dup would share the folder's read position with every other list).
  const int listed = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!d) {
    if (listed >= 0) ::close(listed);
    return 0;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && isLeftover(name)) names.push_back(name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : names) removed += ::unlinkat(folder.fd(), name.c_str(), 0) == 0 ? 1 : 0;
  return removed;
}

bool RemoveFile(const std::string& path) {
  Folder folder;
  return !HoldsNul(path) && folder.Open(DirectoryOf(path), false) &&
         ::unlinkat(folder.fd(), NameOf(path).c_str(), 0) == 0;
}

FileResult RenameOver(const std::string& from, const std::string& to) {
  FileResult result;
  if (HoldsNul(from) || HoldsNul(to)) {
    result.error = "cannot rename a file whose name holds a NUL byte";
    return result;
  }
  Folder source, target;
  if (!source.Open(DirectoryOf(from), false) || !target.Open(DirectoryOf(to), false)) {
    result.error = source ? target.error() : source.error();
    return result;
  }
  if (::renameat(source.fd(), NameOf(from).c_str(), target.fd(), NameOf(to).c_str()) != 0) {
    result.error = Reason("cannot replace", to, errno);
    ::unlinkat(source.fd(), NameOf(from).c_str(), 0);
    return result;
  }
  result.ok = true;
  return result;
}

int CreateNewFile(const std::string& path, int flags, std::string& why) {
  Folder folder;
  if (HoldsNul(path)) {
    why = "cannot create a file whose name holds a NUL byte";
    return -1;
  }
  if (!folder.Open(DirectoryOf(path), false)) {
    why = "cannot create " + path + " (" + folder.error() + ")";
    return -1;
  }
  const int fd = ::openat(folder.fd(), NameOf(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
  if (fd < 0) why = Reason("cannot create", path, errno);
  return fd;
}

void TreatFileSizeLimitAsFullDisk() { ::signal(SIGXFSZ, SIG_IGN); }

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

FileMoveResult MoveAside(const std::string& path, const std::string& suffix) {
  FileMoveResult result;
  Folder folder;
  if (!folder.Open(DirectoryOf(path), false)) {
    result.error = "cannot move aside " + path + ": " + folder.error();
    return result;
  }
  const std::string name = NameOf(path);
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result.error = Reason("cannot move aside", path, errno);
    return result;
  }
  const std::string base = name + suffix;
  std::string target = base;
  for (int counter = 1; ::fstatat(folder.fd(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++counter) {
    if (counter > 9999) {
      result.error = "cannot move aside " + path + ": every name from " + path + suffix + " to " +
                     DirectoryOf(path) + "/" + target + " is taken";
      return result;
    }
    target = base + "-" + std::to_string(counter);
  }
  if (::renameat(folder.fd(), name.c_str(), folder.fd(), target.c_str()) != 0) {
    result.error = Reason("cannot move aside", path, errno);
    return result;
  }
  result.ok = true;
  result.movedTo = path.find('/') == std::string::npos ? target : DirectoryOf(path) + "/" + target;
  return result;
}

FileResult EnsureDirectory(const std::string& path) {
  FileResult result;
  if (path.empty()) {
    result.error = "cannot create a directory with an empty path";
    return result;
  }
  // Under the data directory: each folder made and opened from it, never through a link.
  const Root& root = TheRoot();
  if ((root.fd >= 0 || !root.refusal.empty()) && path.compare(0, root.path.size() + 1, root.path + "/") == 0) {
    Folder folder;
    if (!folder.Open(path, true)) result.error = folder.error();
    result.ok = result.error.empty();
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
