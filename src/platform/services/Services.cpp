#include "platform/services/Services.h"

#include <cctype>
#include <map>

#include "platform/engine/Log.h"

#ifndef STAIRFALL_VERSION
#define STAIRFALL_VERSION "0.0.0"
#endif

namespace sf {
namespace {
std::string g_dataPath = ".";
Platform* g_platform = nullptr;
std::vector<std::string> g_urls;
std::vector<std::string> g_shared;
int g_vibrations = 0;

struct AdState {
  bool ready = true;
  bool showing = false;
  int nextId = 1;
  std::map<int, std::pair<std::string, Advertising::Handler>> handlers;
  std::function<void(bool)> presenter;
};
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
  g_urls.push_back(url);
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
  std::vector<std::string> out;
  out.swap(g_urls);
  return out;
}

void Handheld::Vibrate() {
  ++g_vibrations;
  if (g_platform) g_platform->Vibrate();
}

int Handheld::TakeVibrationCount() {
  int n = g_vibrations;
  g_vibrations = 0;
  return n;
}

std::string Sharing::SaveScreenshot(Rect rect, const std::string& name) {
  std::string file = g_dataPath + "/" + name + ".png";
  if (!g_platform || !g_platform->SaveScreenshot(file, rect)) {
    Log::Write("The screenshot could not be written to " + file + "; nothing is shared.");
    return "";
  }
  return file;
}

void Sharing::ShareImage(const std::string& path, const std::string& /*message*/, const std::string& /*subject*/) {
  if (path.empty()) return;
  g_shared.push_back(path);
  if (g_platform) {
    g_platform->Open(path);
    g_platform->Toast("Screenshot saved: " + path);
  }
}

std::vector<std::string> Sharing::TakeShared() {
  std::vector<std::string> out;
  out.swap(g_shared);
  return out;
}

bool Advertising::IsRewardedAdReady() { return Ads().ready && !Ads().showing; }
void Advertising::SetReady(bool ready) { Ads().ready = ready; }
bool Advertising::showing() { return Ads().showing; }

void Advertising::ShowRewardedAd() {
  AdState& s = Ads();
  if (!s.ready || s.showing) return;
  s.showing = true;
  if (s.presenter) s.presenter(true);
}

void Advertising::Finish(const std::string& how) {
  AdState& s = Ads();
  if (!s.showing) return;
  s.showing = false;
  if (s.presenter) s.presenter(false);
  // Copy: a handler may unsubscribe (a scene load).
  auto handlers = s.handlers;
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
