/*
 * A click sends two chained requests, the day's board and then its first run's recording, and both
 * write into one shared Pending. Update polls the link and, once `done` is set, takes the result
 * and either starts the race or shows the reason on the panel. While a Pending is held, the button
 * is off and further clicks are ignored.
 */
#include "menu/RaceLeader.h"

#include <sstream>

#include "core/DayCode.h"
#include "menu/TodayChoice.h"
#include "platform/engine/Log.h"
#include "run/BoardLink.h"
#include "run/RunSession.h"

namespace sf {

std::string RaceLeaderButton::LeaderId(const std::string& body, std::string& why) {
  std::istringstream first(body.substr(0, body.find('\n')));
  std::string rank, score, level, code, id;
  // Five fields must be there; anything after them is ignored. A body of "1 250" fails at the
  // third and counts as unreadable, not as an empty board.
  if (!(first >> rank >> score >> level >> code >> id)) {
    why = body.empty() ? "No run on today's board yet: play Today and lead it" : "The board's answer cannot be read";
    return "";
  }
  // The id goes into the next request's address: sixteen hexadecimal digits, nothing else.
  const bool hex = id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!hex) why = "The board's answer cannot be read";
  return hex ? id : "";
}

void RaceLeaderButton::Update() {
  auto* button = GetComponent<Button>();
  const Button* todayButton = today ? today->GetComponent<Button>() : nullptr;
  if (button) button->interactable = !pending_ && (!todayButton || todayButton->interactable);
  if (!pending_) return;
  BoardLink::Get().Poll();
  if (!pending_ || !pending_->done) return;
  // Taken out before use, so the outcome is handled once and, after a failure, the next Update can
  // free the button.
  std::shared_ptr<Pending> p = std::move(pending_);
  pending_.reset();
  if (p->line.empty()) {
    // The day's first run as the friend's ghost; RaceFriend says in one line why not, if not.
    const std::string why = RunSession::Get().RaceFriend(p->recording, daycode::CodeOf(daycode::Today()));
    if (why.empty()) {
      if (line) line->text = "";
      if (today) today->Chosen();
      return;
    }
    p->line = "The leader's run cannot be raced: " + why;
  }
  Log::Write("Board: " + p->line);
  if (line) line->text = p->line;
}

void RaceLeaderButton::Clicked() {
  if (pending_ || !BoardLink::Get().configured()) return;
  pending_ = std::make_shared<Pending>();
  if (line) line->text = "Asking the board for today's leader...";
  const std::string url = BoardLink::Get().url();
  BoardLink::Get().Fetch("/v1/today", [p = pending_, url](const http::Answer& a) {
    if (a.status != 200) {
      p->line = BoardLink::SendLine(a, url);
      p->done = true;
      return;
    }
    // On failure LeaderId has already put its reason in p->line, so only `done` is left to set.
    const std::string id = LeaderId(a.body, p->line);
    if (id.empty()) {
      p->done = true;
      return;
    }
    BoardLink::Get().Fetch("/v1/runs/" + id, [p, url](const http::Answer& run) {
      if (run.status == 200) p->recording.assign(run.body.begin(), run.body.end());
      else p->line = BoardLink::SendLine(run, url);
      p->done = true;
    });
  });
}

}  // namespace sf
