#pragma once
// How often one address may ask: a bucket of `burst` requests per address, filled again at
// `perMinute` a minute. The addresses live here only, in memory, while their bucket is not
// full again; nothing writes them anywhere.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sf::board {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimit(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

  /// Takes one request from `address`'s bucket; false when it is empty (the request is refused).
  /// `retryAfter`: whole seconds until the next one would be allowed.
  bool Take(const std::string& address, int& retryAfter, Clock::time_point now = Clock::now()) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kPruneAt) Prune(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) Fill(b, now);
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return true;
    }
    retryAfter = perSecond_ > 0 ? static_cast<int>((1 - b.tokens) / perSecond_) + 1 : 60;
    return false;
  }

  double perMinute() const { return perSecond_ * 60; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  static constexpr size_t kPruneAt = 100000;

  void Fill(Bucket& b, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.at = now;
  }
  // A full bucket is the same as none: those addresses are forgotten.
  void Prune(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      Fill(it->second, now);
      it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }

  double perSecond_, burst_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::mutex mutex_;
};

}  // namespace sf::board
