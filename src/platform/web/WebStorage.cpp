#include "platform/web/WebStorage.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sf::web {
namespace {

// The JavaScript side keeps one write to IndexedDB under way at a time: a request while one runs
// marks that another must follow, so the last state always reaches the database.
//
// The database can go while the page runs (the site's data cleared, the browser short of space):
// the browser then asks the open connection to close, or closes it. The connection is let go at
// once, so that the deletion goes through, and the next flush opens a new one; the new database
// is empty, so that flush writes every file again. A flush counts only once the database is read
// back holding every file as it is now; a failed one is tried again a few times, and while
// saving keeps failing the player is told (stairfall_storage_failing).
// clang-format off
EM_JS(void, JsMount, (const char* dirPtr), {
  var dir = UTF8ToString(dirPtr);
  var s = Module["stairfallStorage"] = {
    dir: dir, ready: false, busy: false, again: false, flushes: 0, failures: 0, lastError: "",
    failing: 0, waiters: [], reopened: 0
  };
  var kRetries = 4;
  var kAnswerMs = 10000;
  s.settle = function () {
    if (s.busy || s.again) return;
    var w = s.waiters; s.waiters = [];
    w.forEach(function (resolve) { resolve(s.failures); });
  };
  // The connection IDBFS keeps open, watched; `drop` lets it go.
  s.drop = function () {
    var conn = IDBFS.dbs[dir];
    if (!conn) return;
    delete IDBFS.dbs[dir];
    try { conn.close(); } catch (e) { /* already closed */ }
  };
  s.watch = function () {
    var conn = IDBFS.dbs[dir];
    if (!conn || conn.stairfallWatched) return;
    conn.stairfallWatched = true;
    var letGo = function () {
      if (IDBFS.dbs[dir] === conn) { s.drop(); s.reopened++; }
    };
    conn.onversionchange = letGo;
    conn.onclose = letGo;
  };
  // Every file of the folder in IndexedDB with its current time stamp.
  var verify = function (callback) {
    var mount = FS.lookupPath(dir).node.mount;
    IDBFS.getLocalSet(mount, function (err, local) {
      if (err) return callback(err);
      IDBFS.getRemoteSet(mount, function (err2, remote) {
        if (err2 || !remote) return callback(err2 || new Error("IndexedDB could not be read back"));
        var missing = Object.keys(local.entries).filter(function (k) {
          var r = remote.entries[k];
          return !r || r.timestamp.getTime() !== local.entries[k].timestamp.getTime();
        });
        callback(missing.length ? new Error("IndexedDB does not hold " + missing.join(", ")) : null);
      });
    });
  };
  s.request = function () {
    if (!s.ready || s.otherTab) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    s.again = false;
    var answered = false;
    var timer = 0;
    var done = function (err) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      s.busy = false;
      if (err) {
        s.failures++;
        s.failing++;
        s.lastError = String(err && err.message ? err.message : err);
        console.warn("Saving to IndexedDB failed:", s.lastError);
        // A connection that failed is not used again: the next try opens a new one.
        s.drop();
        if (s.failing === 2) Module["_stairfall_storage_failing"](1);
        if (s.failing <= kRetries) setTimeout(function () { s.request(); }, 300 * s.failing);
      } else {
        s.flushes++;
        if (s.failing >= 2) Module["_stairfall_storage_failing"](0);
        s.failing = 0;
        s.watch();
      }
      if (s.again) s.request(); else s.settle();
    };
    // IDBFS loses some errors (a transaction that fails inside it may never call back): a flush
    // that gets no answer is a failed one.
    timer = setTimeout(function () { done(new Error("IndexedDB did not answer")); }, kAnswerMs);
    try {
      FS.syncfs(false, function (err) {
        if (err) return done(err);
        try { verify(done); } catch (e) { done(e); }
      });
    } catch (e) {
      done(e);
    }
  };
  s.flush = function () {
    return new Promise(function (resolve) { s.waiters.push(resolve); s.request(); s.settle(); });
  };
  try { FS.mkdir(dir); } catch (e) { /* already there */ }
  s.otherTab = false;
  var started = false;
  var start = function (ok) {
    if (started) return;
    started = true;
    s.ready = ok;
    // 1: the data is kept; 0: no IndexedDB; 2: another tab of the page holds the data.
    Module["_stairfall_storage_ready"](s.otherTab ? 2 : ok ? 1 : 0);
  };
  var read = function () {
    try {
      FS.mount(IDBFS, {}, dir);
      FS.syncfs(true, function (err) {
        if (err) { s.lastError = String(err); console.warn("Reading from IndexedDB failed:", err); }
        else s.watch();
        start(!err);
      });
    } catch (e) {
      s.lastError = String(e);
      console.warn("No IndexedDB for the saves:", e);
      start(false);
    }
  };
  // One tab of the page owns the data, for the page's life: two tabs writing their own copies
  // to IndexedDB would undo each other's progress. A tab that finds the lock held reads the
  // saved data and writes nothing. A reload hands the lock over as the old page goes, so the
  // lock is asked for a few times before another tab is taken to hold it.
  var locks = navigator.locks;
  if (!locks || !locks.request) {
    console.warn("No Web Locks in this browser: two tabs of the game could undo each other's progress.");
    read();
  } else {
    var tries = 0;
    var ask = function () {
      locks.request("stairfall-data", { ifAvailable: true }, function (lock) {
        if (!lock) {
          if (++tries < 8) { setTimeout(ask, 200); return; }
          s.otherTab = true;
          read();
          return;
        }
        read();
        return new Promise(function () { /* held until the page goes */ });
      }).catch(function (e) {
        console.warn("The Web Lock failed:", e);
        read();
      });
    };
    ask();
  }
  // A hidden page may never come back (a closed tab, a phone that reclaims it): write now.
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") s.request();
  });
  window.addEventListener("pagehide", function () { s.request(); });
});

EM_JS(void, JsRequestFlush, (), {
  var s = Module["stairfallStorage"];
  if (s) s.request();
});
// clang-format on

struct Seen {
  bool exists = false;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Seen& o) const {
    return exists == o.exists && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
  }
};

// The files watched (the save, the run recordings) and how each was last seen.
std::vector<std::pair<std::string, Seen>> g_watched;

Seen Look(const std::string& file) {
  Seen s;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.ino = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace

void MountPersistentStorage(const std::string& dir) { JsMount(dir.c_str()); }

void RequestFlush() { JsRequestFlush(); }

void WatchFile(const std::string& file) {
  for (auto& w : g_watched)
    if (w.first == file) return;
  g_watched.emplace_back(file, Look(file));
}

void AfterFrame() {
  // The atomic save renames a new file over the old one: a new inode, so even a save of the
  // same bytes within the same millisecond is seen.
  bool changed = false;
  for (auto& w : g_watched) {
    Seen now = Look(w.first);
    if (now == w.second) continue;
    w.second = now;
    changed = true;
  }
  if (changed) RequestFlush();
}

}  // namespace sf::web
