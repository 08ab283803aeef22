// The file helpers that put the player's record on disk: the atomic write (a new temporary name
// each time, the old state kept on every failure, private permissions), moving a bad file aside
// without overwriting, and making folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/File.h"
#include "support/TempDir.h"

namespace sf {
namespace {

using Bytes = std::vector<uint8_t>;

class FileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no temporary folder"; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static void Put(const std::string& path, const Bytes& bytes) {
    ASSERT_TRUE(WriteFileAtomic(path, bytes).ok) << path;
  }
  /// The names in the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static Bytes Get(const std::string& path) {
    FileReadResult read = ReadWholeFile(path);
    EXPECT_TRUE(read.bytes) << read.error;
    return read.bytes ? *read.bytes : Bytes{};
  }

  test::TempDir temp_{"stairfall-file"};
  const std::string& dir_ = temp_.path();
};

TEST_F(FileOnDisk, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  const std::string path = Path("save.dat");
  // A file under the old fixed temporary name: each save now makes a new name of its own, so
  // this one is neither reused nor truncated.
  Put(path + ".tmp", Bytes(100, 0xEE));
  Put(path, Bytes{1, 2, 3});
  EXPECT_EQ(Get(path), (Bytes{1, 2, 3}));
  Put(path, Bytes{4});
  EXPECT_EQ(Get(path), (Bytes{4}));
  Put(path, Bytes{});
  EXPECT_EQ(Get(path), Bytes{});
  EXPECT_EQ(Get(path + ".tmp"), Bytes(100, 0xEE));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"save.dat", "save.dat.tmp"})) << "a temporary file was left";
  // The player's record is private.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileOnDisk, FailedAtomicWritesLeaveTheOldStateAndNoTemporary) {
  // The target is a directory: the rename fails after the temporary file was written.
  const std::string dirTarget = Path("taken");
  ASSERT_EQ(::mkdir(dirTarget.c_str(), 0755), 0);
  FileResult r = WriteFileAtomic(dirTarget, Bytes{1, 2, 3});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cannot replace"), std::string::npos) << r.error;
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"}) << "a temporary file was left";
  struct stat st {};
  EXPECT_TRUE(::stat(dirTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode));

  // The directory does not exist.
  r = WriteFileAtomic(Path("missing/save.dat"), Bytes{1});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cannot create"), std::string::npos) << r.error;
  EXPECT_FALSE(FileExists(Path("missing")));
}

// Runs `body` as the unprivileged user `nobody` (root ignores permissions) in the directory
// `workDir`, and returns the child's status. The child enters the directory before it drops its
// privileges, so `body` reaches it by relative paths even when the folders above it (a TMPDIR
// private to root) are closed to `nobody`: only the directory itself must be open to it.
int RunAsNobody(const std::string& workDir, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(workDir.c_str()) != 0) ::_exit(91);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(FileOnDisk, AtomicWriteIntoAReadOnlyDirectoryKeepsTheOldFile) {
  const std::string locked = Path("locked");
  const std::string path = locked + "/save.dat";
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  const Bytes oldBytes = {1, 1, 2, 3, 5, 8, 13};
  Put(path, oldBytes);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);  // readable by the user below, who checks it
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

  auto attempt = [&](const std::string& target) -> int {
    FileResult r = WriteFileAtomic(target, Bytes{21, 34});
    if (r.ok) return 1;
    if (r.error.find("cannot create") == std::string::npos) return 2;
    FileReadResult now = ReadWholeFile(target);
    if (!now.bytes || *now.bytes != oldBytes) return 3;
    for (auto& entry : std::filesystem::directory_iterator(locked))
      if (entry.path().filename() != "save.dat") return 4;
    return 0;
  };

  if (::geteuid() != 0) {
    EXPECT_EQ(attempt(path), 0);
  } else {
    // Root may write anywhere; try as the unprivileged user, to whom the test's own directory
    // is opened (and reached from inside it).
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    int status = RunAsNobody(dir_, [&] { return attempt("locked/save.dat"); });
    if (status == 90) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(status, 0) << "1: write succeeded, 2: wrong reason, 3: old file changed, 4: temp left, "
                            "91: cannot enter the test's directory";
  }
  EXPECT_EQ(Get(path), oldBytes);
}

TEST_F(FileOnDisk, MoveAsideNeverOverwrites) {
  const std::string path = Path("save.dat");
  Put(path, Bytes{1});
  FileMoveResult first = MoveAside(path, ".bad-100");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.movedTo, path + ".bad-100");
  EXPECT_FALSE(FileExists(path));

  Put(path, Bytes{2});
  FileMoveResult second = MoveAside(path, ".bad-100");
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.movedTo, path + ".bad-100-1");
  Put(path, Bytes{3});
  EXPECT_EQ(MoveAside(path, ".bad-100").movedTo, path + ".bad-100-2");

  EXPECT_EQ(Get(path + ".bad-100"), Bytes{1});
  EXPECT_EQ(Get(path + ".bad-100-1"), Bytes{2});
  EXPECT_EQ(Get(path + ".bad-100-2"), Bytes{3});

  FileMoveResult none = MoveAside(Path("nothing.dat"), ".bad-1");
  EXPECT_FALSE(none.ok);
  EXPECT_FALSE(none.error.empty());
}

TEST_F(FileOnDisk, EnsureDirectoryCreatesParentsAndReportsWhatIsInTheWay) {
  const std::string nested = Path("a/b/c");
  ASSERT_TRUE(EnsureDirectory(nested).ok);
  EXPECT_TRUE(EnsureDirectory(nested + "/").ok) << "already there";
  Put(nested + "/save.dat", Bytes{1});
  EXPECT_EQ(Get(nested + "/save.dat"), Bytes{1});

  FileResult blocked = EnsureDirectory(nested + "/save.dat/sub");
  EXPECT_FALSE(blocked.ok);
  EXPECT_FALSE(blocked.error.empty());
  EXPECT_FALSE(EnsureDirectory(nested + "/save.dat").ok) << "a file is not a directory";
}

TEST(FilePaths, WithoutTrailingSlashKeepsTheRoot) {
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"/home/a/", "/home/a"}, {"/home/a///", "/home/a"}, {"/home/a", "/home/a"}, {"rel/", "rel"},
      {"/", "/"},              {"///", "/"},              {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutTrailingSlash(c.path), c.want) << "'" << c.path << "'";
}

TEST_F(FileOnDisk, UniqueFilesAreNewAndPrivate) {
  UniqueFile a = OpenUniqueFile(Path("shot.png.tmp-"));
  UniqueFile b = OpenUniqueFile(Path("shot.png.tmp-"));
  ASSERT_GE(a.fd, 0) << a.error;
  ASSERT_GE(b.fd, 0) << b.error;
  ::close(a.fd);
  ::close(b.fd);
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.rfind(Path("shot.png.tmp-"), 0), 0u) << a.path;
  struct stat st {};
  ASSERT_EQ(::lstat(a.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  UniqueFile none = OpenUniqueFile(Path("missing/x-"));
  EXPECT_LT(none.fd, 0);
  EXPECT_NE(none.error, 0);
}

}  // namespace
}  // namespace sf
