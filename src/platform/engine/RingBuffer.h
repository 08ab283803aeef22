#pragma once
// A bounded record: the newest `capacity` entries, oldest first. Adding to a full ring
// overwrites its oldest entry in place, so a long run costs per entry what a short one does
// (no entry is moved, nothing is allocated once the ring has grown to its capacity).
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace sf {

template <class T>
class RingBuffer {
 public:
  /// `capacity` > 0: how many of the newest entries are kept.
  explicit RingBuffer(size_t capacity) : capacity_(capacity) { assert(capacity > 0 && "a ring keeps at least one entry"); }

  /// Adds the newest entry; when full, the oldest is dropped.
  void Push(T value) {
    if (slots_.size() < capacity_) {
      // Still growing: the entries lie in order from slot 0 (head_ stays 0).
      slots_.push_back(std::move(value));
      return;
    }
    slots_[head_] = std::move(value);
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
  }

  /// Entries kept, at most the capacity.
  size_t size() const { return slots_.size(); }
  size_t capacity() const { return capacity_; }
  bool empty() const { return slots_.empty(); }

  /// The entry `i` places after the oldest one (0 is the oldest).
  const T& operator[](size_t i) const {
    assert(i < slots_.size() && "index past the newest entry");
    size_t at = head_ + i;
    return slots_[at >= slots_.size() ? at - slots_.size() : at];
  }

  /// Hands out every entry, oldest first, and empties the ring (its storage is kept).
  std::vector<T> Take() {
    std::vector<T> out;
    out.reserve(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) out.push_back(std::move(slots_[(head_ + i) % slots_.size()]));
    Clear();
    return out;
  }

  void Clear() {
    slots_.clear();
    head_ = 0;
  }

 private:
  size_t capacity_;
  size_t head_ = 0;  // slot of the oldest entry once the ring is full
  std::vector<T> slots_;
};

}  // namespace sf
