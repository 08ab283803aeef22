#include "platform/web/WebPlatform.h"

#include <emscripten.h>

#include <cstdio>

#include "platform/engine/Log.h"
#include "platform/sdl/Renderer.h"
#include "platform/window/SdlCanvas.h"

namespace sf {
namespace {

// clang-format off
EM_JS(void, JsOpenUrl, (const char* urlPtr), {
  // A web address opens in a new tab; an app's own link (fb://...) goes to the app where the
  // phone has it. "noopener": the new tab gets no handle on the game's page.
  window.open(UTF8ToString(urlPtr), "_blank", "noopener");
});

// Returns 1 when the share sheet is offered, 2 for a download, 0 when the file is missing. The
// bytes are copied out at once, so the in-memory file can go.
EM_JS(int, JsShareFile, (const char* pathPtr, const char* textPtr, const char* queryPtr), {
  var path = UTF8ToString(pathPtr);
  var text = UTF8ToString(textPtr);
  var query = UTF8ToString(queryPtr);
  // The link to this staircase: the page's own address with the run's code.
  var link = query ? window.location.origin + window.location.pathname + query : "";
  var bytes;
  try { bytes = FS.readFile(path); } catch (e) { return 0; }
  var name = path.substring(path.lastIndexOf("/") + 1);
  var blob = new Blob([bytes], { type: "image/png" });
  var shared = Module["stairfallShared"] = Module["stairfallShared"] || [];
  var download = function () {
    var url = URL.createObjectURL(blob);
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.style.display = "none";
    document.body.appendChild(a);
    a.click();
    document.body.removeChild(a);
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    shared.push({ name: name, how: "download", bytes: bytes.length, text: text, url: link });
  };
  var file = null;
  try { file = new File([blob], name, { type: "image/png" }); } catch (e) { file = null; }
  var offer = { files: [file], title: "Stairfall" };
  if (text) offer.text = link ? text + " " + link : text;
  if (link) offer.url = link;
  if (file && navigator.share && navigator.canShare && navigator.canShare(offer)) {
    shared.push({ name: name, how: "share", bytes: bytes.length, text: text, url: link });
    navigator.share(offer).catch(function (err) {
      // The player closing the sheet is an AbortError: nothing to do then.
      if (!err || err.name !== "AbortError") download();
    });
    return 1;
  }
  download();
  return 2;
});

EM_JS(void, JsVibrate, (int ms), {
  if (navigator.vibrate) { try { navigator.vibrate(ms); } catch (e) { } }
});

EM_JS(void, JsKeepScreenOn, (int on), {
  if (typeof Module["stairfallScreenOn"] === "function") Module["stairfallScreenOn"](on !== 0);
});

// The media query is made once; its `matches` follows the system's setting as it changes.
EM_JS(int, JsReducedMotion, (), {
  if (!window.matchMedia) return 0;
  var q = Module["stairfallReducedMotion"];
  if (!q) q = Module["stairfallReducedMotion"] = window.matchMedia("(prefers-reduced-motion: reduce)");
  return q.matches ? 1 : 0;
});
// clang-format on

}  // namespace

WebPlatform::WebPlatform(SdlCanvas& canvas, std::function<double()> clock)
    : canvas_(canvas), renderer_(canvas.renderer()), clock_(std::move(clock)) {}

void WebPlatform::Open(const std::string& target) { Share(target, "", ""); }

void WebPlatform::Share(const std::string& target, const std::string& message, const std::string& query) {
  if (!target.empty() && target[0] == '/') {
    int how = JsShareFile(target.c_str(), message.c_str(), query.c_str());
    if (how == 0) {
      Log::Write("Cannot share " + target + ": the file is not there.");
      lastShare_.clear();
      return;
    }
    lastShare_ = how == 1 ? "shared" : "downloaded";
    // The picture lives on in the share sheet or the download; the data folder (kept in
    // IndexedDB) holds only the save.
    std::remove(target.c_str());
    return;
  }
  // A browser does not hand an app-only link to an app: its web page opens instead.
  JsOpenUrl(Application::WebAddressFor(target).c_str());
}

void WebPlatform::Vibrate() { JsVibrate(200); }

void WebPlatform::KeepScreenOn(bool on) { JsKeepScreenOn(on ? 1 : 0); }

bool WebPlatform::PrefersReducedMotion() const { return JsReducedMotion() != 0; }

bool WebPlatform::ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  if (!canvas_.sdl()) {
    error = "no frame has been drawn";
    return false;
  }
  if (beforeRead) beforeRead();
  return canvas_.ReadPng(canvasRect, png, error);
}

void WebPlatform::Toast(const std::string& text) {
  // The sharing service names the saved file, as on the desktop; here the file went to the
  // share sheet or the downloads, which is what the player needs to know.
  static const std::string kSaved = "Screenshot saved: ";
  if (text.compare(0, kSaved.size(), kSaved) == 0 && !lastShare_.empty()) {
    renderer_.ShowToast(lastShare_ == "shared" ? "Screenshot ready to share" : "Screenshot downloaded", clock_());
    return;
  }
  renderer_.ShowToast(text, clock_());
}

}  // namespace sf
