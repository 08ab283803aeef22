/*
 * Connects game code to the host through one `Platform` pointer, and keeps a record of what the
 * game asked for. Opening an address, vibrating and sharing each update file-level state first and
 * then call the platform if one is set, so the record grows even without one. A screenshot is
 * encoded by the platform, written to disk, and its path handed on to sharing. Rewarded ads are a
 * small state machine: showing starts one, `Finish` ends it and passes the outcome to the
 * subscribed handlers.
 */
#include "platform/services/Services.h"

#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/engine/Log.h"
#include "platform/engine/RingBuffer.h"
#include "platform/storage/File.h"

#ifndef STAIRFALL_VERSION
#define STAIRFALL_VERSION "0.0.0"
#endif

namespace sf {
namespace {
std::string g_dataPath = ".";
// Not owned; null until `SetPlatform`, so each use checks it first.
Platform* g_platform = nullptr;
// What the automation interface reports, the newest entries only: a long session that never
// asks for them keeps a bounded record.
constexpr size_t kKeepEntries = 1000;
RingBuffer<std::string> g_urls(kKeepEntries);
RingBuffer<std::string> g_shared(kKeepEntries);
int g_vibrations = 0;
bool g_touch = false;
float g_pixelScale = 1;  // the window's pixels per canvas pixel, as last drawn

// `ready` and `showing` are separate: an ad being shown leaves `ready` as it was. `handlers` maps
// a subscription id to the outcome it waits for and its callback.
struct AdState {
  bool ready = true;
  bool showing = false;
  int nextId = 1;
  std::map<int, std::pair<std::string, Advertising::Handler>> handlers;
  std::function<void(bool)> presenter;
};
// Built at the first call, so code running during static initialisation can already subscribe.
AdState& Ads() {
  static AdState s;
  return s;
}
}  // namespace

std::string Application::version() { return STAIRFALL_VERSION; }
const std::string& Application::persistentDataPath() { return g_dataPath; }
void Application::SetPersistentDataPath(const std::string& dir) { g_dataPath = dir; }
void Application::SetPlatform(Platform* p) { g_platform = p; }
Platform* Application::platform() { return g_platform; }

void Application::OpenURL(const std::string& url) {
  g_urls.Push(url);
  if (g_platform) g_platform->Open(url);
}

std::string Application::WebAddressFor(const std::string& url) {
  struct AppLink {
    const char* prefix;
    const char* page;
  };
  static const AppLink kLinks[] = {{"fb://profile/", "https://www.facebook.com/"},
                                   {"instagram://user?username=", "https://www.instagram.com/"}};
  for (const AppLink& link : kLinks) {
    const std::string prefix = link.prefix;
    if (url.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = url.substr(prefix.size());
    // The name becomes part of a web address: only characters that cannot change what the
    // address points at.
    bool plain = !name.empty();
    for (char ch : name)
      plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-');
    return plain ? link.page + name : url;
  }
  return url;
}

std::vector<std::string> Application::TakeOpenedUrls() {
  return g_urls.Take();
}

float Screen::pixelScale() { return g_pixelScale; }
// Zero, negative and NaN all fail the comparison and become 1, so the scale stays positive for
// callers that divide by it.
void Screen::SetPixelScale(float scale) { g_pixelScale = scale > 0 ? scale : 1; }

bool Controls::touch() { return g_touch; }
void Controls::SetTouch(bool touch) { g_touch = touch; }

void Handheld::Vibrate() {
  ++g_vibrations;
  if (g_platform) g_platform->Vibrate();
}

// Reading resets the count: after three vibrations this returns 3, then 0.
int Handheld::TakeVibrationCount() {
  int n = g_vibrations;
  g_vibrations = 0;
  return n;
}

namespace {
bool g_temporaryPictures = false;
std::string g_pictureFolder;  // made at the first share from the temporary folder
}

void Sharing::ShareFromTemporaryFolder() { g_temporaryPictures = true; }

// Returns the path of the written picture, or an empty string on failure, which `ShareImage`
// ignores; the result can be passed on unchecked.
std::string Sharing::SaveScreenshot(Rect rect, const std::string& name) {
  if (g_temporaryPictures && g_pictureFolder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // `mkdtemp` overwrites the six X characters in place, so the string must be writable. An unset
    // or empty TMPDIR means `/tmp`.
    std::string folder = WithoutTrailingSlash(tmp && *tmp ? tmp : "/tmp") + "/stairfall-share-XXXXXX";
    if (!::mkdtemp(folder.data())) {
      Log::Write("The screenshot could not be written: cannot create a folder in the temporary folder (" +
                 std::string(std::strerror(errno)) + "); nothing is shared.");
      return "";
    }
    // Stored only on success: a failed attempt is tried again at the next screenshot, and later
    // ones reuse the folder.
    g_pictureFolder = folder;
  }
  std::string file = (g_temporaryPictures ? g_pictureFolder : g_dataPath) + "/" + name + ".png";
  std::vector<uint8_t> png;
  // Stays as the reason when there is no platform, since the capture call is then skipped.
  std::string error = "no screen to take it from";
  if (!g_platform || !g_platform->ScreenshotPng(rect, png, error)) {
    Log::Write("Screenshot failed: " + error + ".");
    Log::Write("The screenshot could not be written to " + file + "; nothing is shared.");
    return "";
  }
  // Encoded first, then into a new file of a unique name through the descriptor that made it,
  // and renamed over the old picture: a link planted under either name is never written through.
  if (FileResult written = WriteFileAtomic(file, png); !written.ok) {
    Log::Write("The screenshot could not be written to " + file + " (" + written.error + "); nothing is shared.");
    return "";
  }
  return file;
}

bool WriteScreenshotFile(Platform& platform, const std::string& file, std::string& error) {
  std::vector<uint8_t> png;
  if (!platform.ScreenshotPng({0, 0, kCanvasWidth, kCanvasHeight}, png, error))
    return false;
  FileResult written = WriteWholeFile(file, png);
  if (!written.ok) error = written.error;
  return written.ok;
}

namespace {
std::string g_shareMessage, g_shareQuery;
}

const std::string& Sharing::lastMessage() { return g_shareMessage; }
const std::string& Sharing::lastQuery() { return g_shareQuery; }

// Passes an empty query, which also clears the one `lastQuery` kept from an earlier share.
void Sharing::ShareImage(const std::string& path, const std::string& message, const std::string& subject) {
  ShareImage(path, message, subject, "");
}

void Sharing::ShareImage(const std::string& path, const std::string& message, const std::string& /*subject*/,
                         const std::string& query) {
  if (path.empty()) return;
  g_shared.Push(path);
  g_shareMessage = message;
  g_shareQuery = query;
  if (g_platform) {
    g_platform->Share(path, message, query);
    g_platform->Toast("Screenshot saved: " + path);
  }
}

std::vector<std::string> Sharing::TakeShared() {
  return g_shared.Take();
}

bool Advertising::IsRewardedAdReady() { return Ads().ready && !Ads().showing; }
void Advertising::SetReady(bool ready) { Ads().ready = ready; }
bool Advertising::showing() { return Ads().showing; }

// Returns silently when no ad can start, and no handler hears of it; check `IsRewardedAdReady`
// first.
void Advertising::ShowRewardedAd() {
  AdState& s = Ads();
  if (!s.ready || s.showing) return;
  s.showing = true;
  if (s.presenter) s.presenter(true);
}

// `how` must equal a subscribed kind, such as "completed"; any other word still closes the ad but
// calls no handler. `showing` is cleared before the callbacks, so a handler may start the next ad.
void Advertising::Finish(const std::string& how) {
  AdState& s = Ads();
  if (!s.showing) return;
  s.showing = false;
  if (s.presenter) s.presenter(false);
  // Copy: a handler may unsubscribe (a scene load).
  auto handlers = s.handlers;
  // Runs in ascending id order, which is the order of subscription.
  for (auto& [id, entry] : handlers)
    if (entry.first == how && entry.second) entry.second("standin", "rewarded");
}

static int Subscribe(const char* kind, Advertising::Handler h) {
  AdState& s = Ads();
  int id = s.nextId++;
  s.handlers[id] = {kind, std::move(h)};
  return id;
}

int Advertising::OnCompleted(Handler h) { return Subscribe("completed", std::move(h)); }
int Advertising::OnSkipped(Handler h) { return Subscribe("skipped", std::move(h)); }
int Advertising::OnFailed(Handler h) { return Subscribe("failed", std::move(h)); }
void Advertising::Unsubscribe(int id) { Ads().handlers.erase(id); }
void Advertising::SetPresenter(std::function<void(bool)> presenter) { Ads().presenter = std::move(presenter); }

}  // namespace sf
