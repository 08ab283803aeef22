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
    s.dirty = true;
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
        if (!s.again) { s.dirty = false; s.forgetKept(); }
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
  // A page that goes while a write to IndexedDB is under way (a reload just after a change) may
  // lose that write: the files are kept in localStorage, which writes at once, and the next load
  // of the page that holds the data puts them back and writes them to IndexedDB.
  var kKept = "stairfall-unwritten";
  var kKeptMost = 512 * 1024;
  s.keepUnwritten = function () {
    if (!s.dirty || !s.ready || s.otherTab) return;
    var files = {};
    var walk = function (path) {
      FS.readdir(path).forEach(function (name) {
        if (name === "." || name === "..") return;
        var full = path + "/" + name;
        var st = FS.stat(full);
        if (FS.isDir(st.mode)) return walk(full);
        if (!FS.isFile(st.mode) || st.size > kKeptMost || name.indexOf(".tmp-") >= 0) return;
        var bytes = FS.readFile(full), text = "";
        for (var i = 0; i < bytes.length; i += 8192)
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
        files[full.substring(dir.length + 1)] = btoa(text);
      });
    };
    try {
      walk(dir);
      localStorage.setItem(kKept, JSON.stringify(files));
    } catch (e) {
      console.warn("The files not yet in IndexedDB could not be kept:", e);
    }
  };
  // Puts the kept files back (before the game reads them); true when there were some.
  s.putBackKept = function () {
    var text = null;
    try { text = localStorage.getItem(kKept); } catch (e) { return false; }
    if (!text) return false;
    try {
      var files = JSON.parse(text);
      Object.keys(files).forEach(function (name) {
        if (name.split("/").indexOf("..") >= 0) return;
        var parts = name.split("/"), at = dir;
        for (var i = 0; i + 1 < parts.length; i++) {
          at += "/" + parts[i];
          try { FS.mkdir(at); } catch (e) { /* already there */ }
        }
        var raw = atob(files[name]), bytes = new Uint8Array(raw.length);
        for (var k = 0; k < raw.length; k++) bytes[k] = raw.charCodeAt(k);
        FS.writeFile(dir + "/" + name, bytes);
      });
      console.log("Put back " + Object.keys(files).length + " file(s) that had not reached IndexedDB.");
      return true;
    } catch (e) {
      console.warn("The kept files could not be put back:", e);
      return false;
    }
  };
  s.forgetKept = function () {
    try { localStorage.removeItem(kKept); } catch (e) { /* none */ }
  };
  // The browser is asked once to keep the page's data (not to clear it when short of space).
  s.askToKeep = function () {
    if (s.keepAsked) return;
    s.keepAsked = true;
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (granted) {
      s.kept = granted;
      Module["_stairfall_storage_kept"](granted ? 1 : 0);
    }, function (e) { console.warn("Asking the browser to keep the data failed:", e); });
  };
  try { FS.mkdir(dir); } catch (e) { /* already there */ }
  s.otherTab = false;
  s.dirty = false;
  var started = false;
  var start = function (ok) {
    if (started) return;
    started = true;
    s.ready = ok;
    var putBack = ok && !s.otherTab && s.putBackKept();
    // 1: the data is kept; 0: no IndexedDB; 2: another tab of the page holds the data.
    Module["_stairfall_storage_ready"](s.otherTab ? 2 : ok ? 1 : 0);
    if (putBack) s.request();
  };
  // The tab that held the data has gone and this one has its lock: the data is read again (what
  // the other tab saved last) and this tab saves from now on.
  s.takeOver = function () {
    try {
      FS.syncfs(true, function (err) {
        if (err) { s.lastError = String(err); console.warn("Reading from IndexedDB failed:", err); }
        else s.watch();
        s.otherTab = false;
        s.ready = !err;
        var putBack = !err && s.putBackKept();
        Module["_stairfall_storage_took_over"](err ? 0 : 1);
        if (putBack) s.request();
      });
    } catch (e) {
      s.lastError = String(e);
      s.otherTab = false;
      Module["_stairfall_storage_took_over"](0);
    }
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
          // Waits for the lock for as long as the page lives: when the other tab goes, this one
          // takes over.
          locks.request("stairfall-data", function () {
            if (started) s.takeOver(); else s.otherTab = false;
            return new Promise(function () { /* held until the page goes */ });
          }).catch(function (e) { console.warn("The Web Lock failed:", e); });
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
  window.addEventListener("pagehide", function () {
    s.request();
    s.keepUnwritten();
  });
});

EM_JS(void, JsAskToKeep, (), {
  var s = Module["stairfallStorage"];
  if (s) s.askToKeep();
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

void AskToKeep() { JsAskToKeep(); }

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
