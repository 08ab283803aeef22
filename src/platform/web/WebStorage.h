#pragma once
// The player's data in the browser: the data directory is an IndexedDB-backed folder (IDBFS) of
// emscripten's file system. It is read from IndexedDB once before the game starts, and written
// back after every change of the save file and whenever the page is hidden, so a reload or a
// closed tab loses nothing that was saved. The save keeps its format and its atomic write: the
// game writes the in-memory files as on the desktop, and this copies them to IndexedDB.
//
// The page sees the state as Module.stairfallStorage: {ready, busy, flushes, failures,
// failing, reopened, lastError, flush()} (flush() returns a promise that settles once IndexedDB has
// everything; `failing` counts the failed flushes since the last good one, `reopened` the times the
// browser took the connection away).
#include <string>

namespace sf::web {

/// Takes the page's Web Lock ("stairfall-data"), mounts `dir` (created if missing) on IndexedDB
/// and starts reading it; the exported stairfall_storage_ready(state) is called once the files
/// are there: 1, or 0 when IndexedDB failed (the game then runs with in-memory files and
/// progress is not kept), or 2 when another tab of the page holds the lock (the files are read,
/// nothing is written back: Module.stairfallStorage.otherTab). Such a tab keeps waiting for the
/// lock; when the other tab goes it reads the data again and calls stairfall_storage_took_over(ok),
/// and saves from then on. Files that had not reached IndexedDB when the page went (a reload just
/// after a change) are kept in localStorage and put back by the next page that holds the data.
void MountPersistentStorage(const std::string& dir);

/// Writes the folder's files to IndexedDB (again after the one under way, when one is).
void RequestFlush();

/// Asks the browser, once, to keep the page's data (navigator.storage.persist) rather than clear
/// it when it runs short of space; the exported stairfall_storage_kept(granted) hears the answer.
void AskToKeep();

/// Watches `file` (the save file, the run recordings; each call adds one): AfterFrame flushes
/// when one was written, replaced or removed.
void WatchFile(const std::string& file);
/// Called after each frame; cheap when nothing changed (one stat of the in-memory file).
void AfterFrame();

}  // namespace sf::web
