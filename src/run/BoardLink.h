#pragma once
// The board a player chose (`--board URL` on the desktop, the page's `board` entry): a run is
// sent to it from the game-over screen and comes back with its rank, or the one line why not.
// No board is set by default, and then the game makes no request at all.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/net/Http.h"

namespace sf {

class Button;
class Label;
class UIRect;

class BoardLink {
 public:
  static BoardLink& Get();
  /// The board at `url` ("http://host:8090"), reached through `client`; "" (or no client) for none.
  void Open(const std::string& url, std::unique_ptr<http::Client> client);
  void Close() { Open("", nullptr); }
  bool configured() const { return client_ != nullptr; }
  const std::string& url() const { return url_; }

  /// Sends a recording; `done` gets the line for the player ("Rank 3 on the board", or why not).
  void SendRun(const std::vector<uint8_t>& recording, std::function<void(const std::string&)> done);
  /// Asks the board for `path` ("/v1/today"); `done` gets its answer as it came.
  void Fetch(const std::string& path, http::Done done);
  /// The answers that came (once a frame; never waits).
  void Poll();
  bool busy() const { return client_ && client_->pending() > 0; }

  /// The line for the player from the board's answer to a sent run.
  static std::string SendLine(const http::Answer& answer, const std::string& url);

 private:
  std::string url_;
  std::unique_ptr<http::Client> client_;
};

/// The game-over screen's "Send to board": shown for a live run when a board is set; pressed, it
/// sends the run as it stands and shows the board's answer in the label it sits on, which
/// keeps under the row of buttons (`row`) wherever the card puts it.
class BoardSendButton : public Component {
 public:
  const char* TypeName() const override { return "BoardSendButton"; }
  void OnEnable() override;
  void Update() override;
  void Clicked();
  Button* button = nullptr;
  Label* answer = nullptr;
  UIRect* row = nullptr;

 private:
  // The answer, filled by the request's callback: shared so that a screen gone before the answer
  // came leaves nothing dangling.
  struct Pending {
    bool done = false;
    std::string line;
  };
  std::shared_ptr<Pending> pending_;
};

}  // namespace sf
