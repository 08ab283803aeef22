/*
 * Posts an encoded run to a board over HTTP and turns the reply into one short line for the
 * game-over screen. A click creates a shared pending record and hands its callback to the link,
 * which wraps it to log and pass on the line. The button's Update then polls the link and copies
 * the line to the label once the record is marked done.
 */
#include "run/BoardLink.h"

#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"
#include "run/RunSession.h"

namespace sf {
namespace {

/// The first line of `text`, cut to what fits the game-over card.
std::string OneLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // Counted in bytes: a 120-byte line keeps 87 and gains three dots, 90 in all.
  if (line.size() > 90) line = line.substr(0, 87) + "...";
  return line;
}

}  // namespace

BoardLink& BoardLink::Get() {
  static BoardLink link;
  return link;
}

void BoardLink::Open(const std::string& url, std::unique_ptr<http::Client> client) {
  url_ = client ? url : "";
  while (!url_.empty() && url_.back() == '/') url_.pop_back();
  // Address and client are set or cleared together, so testing client_ is enough elsewhere. A url
  // of only slashes ends up empty and drops the client too.
  client_ = url_.empty() ? nullptr : std::move(client);
}

void BoardLink::SendRun(const std::vector<uint8_t>& recording, std::function<void(const std::string&)> done) {
  if (!client_) {
    if (done) done("No board is set");
    return;
  }
  // The callback owns this copy, so a later Open cannot change the address its message names.
  const std::string url = url_;
  client_->Request(url_ + "/v1/runs", /*post=*/true, std::string(recording.begin(), recording.end()),
                   [done, url](const http::Answer& a) {
                     const std::string line = SendLine(a, url);
                     Log::Write("Board: " + line);
                     if (done) done(line);
                   });
}

void BoardLink::Fetch(const std::string& path, http::Done done) {
  if (!client_) {
    // Status 0 marks an answer that never came from a board, as SendLine also reads it.
    if (done) done(http::Answer{0, "", "no board is set"});
    return;
  }
  client_->Request(url_ + path, /*post=*/false, "", std::move(done));
}

void BoardLink::Poll() {
  if (client_) client_->Poll();
}

std::string BoardLink::SendLine(const http::Answer& a, const std::string& url) {
  if (a.status == 0) return OneLine("No board at " + url + " (" + a.error + ")");
  // The board answers a client that asks for text with the player's line, whatever the status.
  std::string line = OneLine(a.body);
  return line.empty() ? "The board did not answer the run (" + std::to_string(a.status) + ")" : line;
}

// --- the game-over button ----------------------------------------------------------------------

void BoardSendButton::OnEnable() {
  const bool offered = BoardLink::Get().configured() && !RunSession::Get().replaying();
  if (button) button->gameObject()->SetActive(offered);
  if (answer && !pending_) answer->text = "";
}

void BoardSendButton::Update() {
  if (row)
    if (auto* own = GetComponent<UIRect>()) own->rect.y = row->rect.y + row->rect.h + 10;
  if (!pending_) return;
  BoardLink::Get().Poll();
  if (!pending_->done) return;
  if (answer) answer->text = pending_->line;
  // Clearing the record lets the next click send again.
  pending_.reset();
}

void BoardSendButton::Clicked() {
  if (pending_ || !BoardLink::Get().configured()) return;
  pending_ = std::make_shared<Pending>();
  if (answer) answer->text = "Sending...";
  BoardLink::Get().SendRun(runfile::Encode(RunSession::Get().SoFar()), [p = pending_](const std::string& line) {
    p->done = true;
    p->line = line;
  });
}

}  // namespace sf
