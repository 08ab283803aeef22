// The page's requests, through the browser's fetch: a request is started at once, and Poll()
// (once a frame) asks the page which have finished. Nothing waits.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/net/Http.h"

namespace {

// Starts a fetch; its outcome waits in Module.stairfallHttp[id] until it is taken.
EM_JS(void, JsHttpStart, (int id, const char* urlPtr, int post, const unsigned char* body, int length), {
  var table = Module.stairfallHttp || (Module.stairfallHttp = {});
  var entry = table[id] = { done: false, status: 0, bytes: new Uint8Array(0), error: "" };
  var init = { method: post ? "POST" : "GET", headers: { "Accept": "text/plain" }, cache: "no-store" };
  if (post) {
    init.headers["Content-Type"] = "application/octet-stream";
    init.body = HEAPU8.slice(body, body + length);
  }
  try {
    fetch(UTF8ToString(urlPtr), init).then(function (response) {
      entry.status = response.status;
      // The bytes as they came: a run's recording is not text.
      return response.arrayBuffer();
    }).then(function (buffer) {
      entry.bytes = new Uint8Array(buffer);
      entry.done = true;
    }, function (err) {
      entry.error = String(err && err.message ? err.message : err);
      entry.status = 0;
      entry.done = true;
    });
  } catch (err) {
    entry.error = String(err && err.message ? err.message : err);
    entry.done = true;
  }
});

// -1 while under way; else the status (0: no answer).
EM_JS(int, JsHttpState, (int id), {
  var entry = Module.stairfallHttp && Module.stairfallHttp[id];
  if (!entry) return 0;
  return entry.done ? entry.status : -1;
});

// The finished request's error, in memory the caller frees.
EM_JS(char*, JsHttpError, (int id), {
  var entry = Module.stairfallHttp && Module.stairfallHttp[id];
  return stringToNewUTF8(entry ? (entry.error || "no answer") : "no answer");
});

// The finished request's body: its length, then copied out; the entry goes.
EM_JS(int, JsHttpLength, (int id), {
  var entry = Module.stairfallHttp && Module.stairfallHttp[id];
  return entry ? entry.bytes.length : 0;
});
EM_JS(void, JsHttpTake, (int id, unsigned char* out), {
  var entry = Module.stairfallHttp && Module.stairfallHttp[id];
  if (entry && out) HEAPU8.set(entry.bytes, out);
  if (entry) delete Module.stairfallHttp[id];
});

}  // namespace

namespace sf::http {
namespace {

class FetchClient : public Client {
 public:
  void Request(const std::string& url, bool post, const std::string& body, Done done) override {
    const int id = next_++;
    pending_[id] = std::move(done);
    JsHttpStart(id, url.c_str(), post ? 1 : 0, reinterpret_cast<const unsigned char*>(body.data()),
                static_cast<int>(body.size()));
  }

  void Poll() override {
    std::vector<std::pair<Answer, Done>> finished;
    for (auto it = pending_.begin(); it != pending_.end();) {
      const int state = JsHttpState(it->first);
      if (state < 0) {
        ++it;
        continue;
      }
      Answer a;
      a.status = state;
      if (state == 0) {
        char* text = JsHttpError(it->first);
        a.error = text ? text : "";
        std::free(text);
      }
      a.body.resize(static_cast<size_t>(JsHttpLength(it->first)));
      JsHttpTake(it->first, reinterpret_cast<unsigned char*>(a.body.data()));
      finished.push_back({std::move(a), std::move(it->second)});
      it = pending_.erase(it);
    }
    for (auto& [answer, done] : finished)
      if (done) done(answer);
  }

  int pending() const override { return static_cast<int>(pending_.size()); }

 private:
  int next_ = 1;
  std::map<int, Done> pending_;
};

}  // namespace

std::unique_ptr<Client> MakeClient(std::string& why) {
  why.clear();
  return std::make_unique<FetchClient>();
}

}  // namespace sf::http
