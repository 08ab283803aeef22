/*
 * Ties the game scene's life to the shared RunSession and walks the best time-limit run as a
 * ghost. The recorder begins the run on waking, hands the session its controller and player on
 * start, and ends it on destruction. Outside a replay, a time-limit run also loads the kept best
 * run and gives it to the ghost. The ghost turns recorded frame deltas into times counted from the
 * first move, then waits for the live player's first touch before walking them.
 */
#include "run/RunRecorder.h"

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/storage/File.h"
#include "platform/ui/Widgets.h"
#include "run/MainGameController.h"
#include "run/RunRecording.h"
#include "run/RunSession.h"
#include "world/Player.h"

namespace sf {

// --- RunRecorder -------------------------------------------------------------------------------

void RunRecorder::Awake() { RunSession::Get().BeginRun(GameManager::instance); }

void RunRecorder::Start() {
  RunSession& session = RunSession::Get();
  auto* player = FindComponent<Player>(names::kPlayerPath);
  session.Watch(GetComponent<MainGameController>(), player);
  if (session.replaying()) {
    if (replayBadgePrefab) Instantiate(replayBadgePrefab, {0, 0, 0});
    return;
  }
  GameManager* gm = GameManager::instance;
  if (!ghostPrefab || !gm || gm->current_gameMode != GameManager::Game_mode::TimeLimit) return;
  RunRecording best;
  const std::string path = RunSession::BestTimeLimitPath();
  // Having no best run yet is ordinary, so it passes silently; a file that is there but unreadable
  // is logged below.
  if (KindOf(path) == NameKind::Missing) return;
  if (std::string why = runfile::Load(path, best, Links::NotFollow); !why.empty()) {
    Log::Write("No ghost this run: " + path + " cannot be read (" + why + ").");
    return;
  }
  GameObject* ghostObj = Instantiate(ghostPrefab, {0, 0, 0});
  if (auto* ghost = ghostObj->GetComponent<Ghost>()) {
    ghost->player = player;
    ghost->Follow(best);
  }
}

void RunRecorder::OnDestroy() { RunSession::Get().EndRun(); }

void RunRecorder::Inspect(FieldWriter& out) const { out.Field("code", RunSession::Get().code()); }

// --- RunCodeLabel ------------------------------------------------------------------------------

void RunCodeLabel::OnEnable() {
  const std::string& code = RunSession::Get().code();
  if (auto* label = GetComponent<Label>()) label->text = code.empty() ? "" : "Run " + code;
}

// --- Ghost -------------------------------------------------------------------------------------

void Ghost::Follow(const RunRecording& best) {
  steps.clear();
  fellAt = -1;
  taken_ = 0;
  started_ = false;
  // The game time at the end of each recorded frame.
  std::vector<double> at(best.frames.size());
  double t = 0;
  for (size_t i = 0; i < best.frames.size(); ++i) at[i] = t += best.frames[i].dt;
  // Without a death the limit is the largest uint32_t, so no move is cut off.
  const uint32_t end = best.deathFrame >= 0 ? static_cast<uint32_t>(best.deathFrame) : UINT32_MAX;
  double first = -1;
  for (const RunMove& m : best.moves) {
    if (m.frame > end) break;
    // Times count from the first move: moves ending at 2.0 s and 2.5 s become steps at 0 and 0.5.
    if (first < 0) first = at[m.frame];
    steps.push_back({at[m.frame] - first, m.x, m.y});
  }
  if (best.deathFrame >= 0 && first >= 0) fellAt = at[static_cast<size_t>(best.deathFrame)] - first;
}

void Ghost::Update() {
  if (!started_) {
    // The player's first step starts both clocks.
    if (!player || !player->firstTouch()) return;
    started_ = true;
    start_ = Time::time();
  }
  // A microsecond's slack: the two runs add up their frames from different times.
  const double elapsed = Time::time() - start_ + 1e-6;
  auto* sprite = GetComponent<SpriteRenderer>();
  // One slow frame can pass several steps; taking them all leaves the ghost on the latest one due.
  while (taken_ < steps.size() && steps[taken_].at <= elapsed) {
    const Step& s = steps[taken_];
    const Vector3 was = transform()->position();
    // Equal x keeps the facing it had.
    if (sprite && s.x != was.x) sprite->flipX = s.x < was.x;
    transform()->SetPosition({s.x, s.y, 0});
    ++taken_;
  }
  if (fellAt >= 0 && elapsed >= fellAt) gameObject()->SetActive(false);
}

void Ghost::Inspect(FieldWriter& out) const {
  out.Field("stepsTaken", static_cast<int64_t>(taken_));
  out.Field("steps", static_cast<int64_t>(steps.size()));
  out.Field("fellAt", fellAt);
}

}  // namespace sf
