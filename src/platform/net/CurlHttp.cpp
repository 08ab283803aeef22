// The desktop's requests, through libcurl's multi interface: Poll() moves every transfer on with
// curl_multi_perform, which never waits, and collects the finished ones.
#include <curl/curl.h>

#include <map>
#include <vector>

#include "platform/net/Http.h"

namespace sf::http {
namespace {

// Gives each request its own easy handle, all driven by one multi handle. Request() fills a
// Transfer and adds its handle; Poll() turns each finished transfer into an Answer in finished_,
// frees the handle, then runs the callbacks. A request that cannot start goes straight to
// finished_, so its callback waits for Poll() too. Destroying the client drops what is left
// without calling back.
class CurlClient : public Client {
 public:
  CurlClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }
  ~CurlClient() override {
    for (auto& [easy, t] : transfers_) {
      curl_multi_remove_handle(multi_, easy);
      curl_slist_free_all(t.headers);
      curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

  void Request(const std::string& url, bool post, const std::string& body, Done done) override {
    CURL* easy = curl_easy_init();
    if (!easy) {
      finished_.push_back({Answer{0, "", "cannot start a request"}, std::move(done)});
      return;
    }
    // libcurl keeps raw pointers into this entry (the entry itself, its body and error buffer); a
    // std::map never moves its elements, so they stay valid while other requests come and go.
    Transfer& t = transfers_[easy];
    t.done = std::move(done);
    t.body = body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE, 1L << 20);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlClient::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
    // The game shows what the service answers: it asks for the one line of text.
    t.headers = curl_slist_append(nullptr, "Accept: text/plain");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    if (post) {
      t.headers = curl_slist_append(t.headers, "Content-Type: application/octet-stream");
      // libcurl does not copy the body, hence the copy in the Transfer; the explicit size lets it
      // contain zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    curl_multi_add_handle(multi_, easy);
  }

  void Poll() override {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      CURL* easy = m->easy_handle;
      auto it = transfers_.find(easy);
      Transfer& t = it->second;
      Answer a;
      // An HTTP error such as 404 is still CURLE_OK: it gives status 404 with its body and an
      // empty error.
      if (m->data.result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        a.status = static_cast<int>(status);
        a.body = std::move(t.received);
      } else {
        a.error = t.error[0] ? t.error : curl_easy_strerror(m->data.result);
      }
      finished_.push_back({std::move(a), std::move(t.done)});
      // This call invalidates m, so its result had to be read before.
      curl_multi_remove_handle(multi_, easy);
      curl_slist_free_all(t.headers);
      curl_easy_cleanup(easy);
      transfers_.erase(it);
    }
    // The callbacks run last: one may start a new request.
    std::vector<std::pair<Answer, Done>> done;
    // A callback's Request() may push onto finished_, which would break a loop over it; such an
    // entry waits for the next Poll().
    done.swap(finished_);
    for (auto& [answer, callback] : done)
      if (callback) callback(answer);
  }

  int pending() const override { return static_cast<int>(transfers_.size() + finished_.size()); }

 private:
  struct Transfer {
    Done done;
    std::string body, received;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
  };
  // Runs once for each piece received, so it appends; returning a different count would make
  // libcurl abort the transfer.
  static size_t Write(char* data, size_t size, size_t n, void* user) {
    static_cast<Transfer*>(user)->received.append(data, size * n);
    return size * n;
  }

  CURLM* multi_ = nullptr;
  std::map<CURL*, Transfer> transfers_;
  std::vector<std::pair<Answer, Done>> finished_;
};

}  // namespace

std::unique_ptr<Client> MakeClient(std::string& why) {
  why.clear();
  return std::make_unique<CurlClient>();
}

}  // namespace sf::http
