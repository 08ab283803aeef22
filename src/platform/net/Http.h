#pragma once
// Requests to a web service, never blocking the frame: a request is started, and its answer is
// handed to its callback by a later Poll(), which the game calls once a frame. The desktop sends
// through libcurl's multi interface, the page through fetch; a build with neither has no client.
#include <functional>
#include <memory>
#include <string>

namespace sf::http {

struct Answer {
  /// The HTTP status; 0 when no answer came (then `error` says why, in one line).
  int status = 0;
  std::string body;
  std::string error;
};
using Done = std::function<void(const Answer&)>;

class Client {
 public:
  virtual ~Client() = default;
  /// Starts a GET (empty `body`, `post` false) or a POST of `body`; `done` runs from Poll().
  virtual void Request(const std::string& url, bool post, const std::string& body, Done done) = 0;
  /// Moves the requests under way on, without waiting, and hands over the answers that came.
  virtual void Poll() = 0;
  /// Requests under way.
  virtual int pending() const = 0;
};

/// This platform's client; nullptr, with the one line why in `why`, where the build has none.
std::unique_ptr<Client> MakeClient(std::string& why);

}  // namespace sf::http
