// The records the automation interface reads (sounds played, log lines, URLs opened): each keeps
// its newest entries in the order they came, however long the run, and starts clean after a take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RingBuffer.h"
#include "platform/services/Services.h"

namespace sf {
namespace {

using Strings = std::vector<std::string>;

Strings Numbered(int from, int to) {
  Strings out;
  for (int i = from; i < to; ++i) out.push_back("e" + std::to_string(i));
  return out;
}

TEST(RingBuffer, KeepsTheNewestEntriesInOrderAcrossWraps) {
  struct Case {
    size_t capacity;
    int pushes;
  };
  // Short of full, exactly full, one past, several laps and a partial one, a ring of one.
  const Case cases[] = {{5, 3}, {5, 5}, {5, 6}, {5, 17}, {1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.pushes) + " pushes");
    RingBuffer<std::string> ring(c.capacity);
    for (const std::string& s : Numbered(0, c.pushes)) ring.Push(s);
    const int first = std::max(0, c.pushes - static_cast<int>(c.capacity));
    const Strings want = Numbered(first, c.pushes);
    ASSERT_EQ(ring.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(ring[i], want[i]) << "entry " << i;
    EXPECT_EQ(ring.Take(), want);
    EXPECT_TRUE(ring.empty());
    // After a take the ring fills from its start again, also when it had wrapped before.
    for (const std::string& s : Numbered(100, 100 + c.pushes)) ring.Push(s);
    EXPECT_EQ(ring.Take(), Numbered(100 + first, 100 + c.pushes));
  }
}

TEST(Records, EachKeepsItsLastEntriesInOrder) {
  Engine engine;
  GameObject* go = GameObject::Create("speaker");
  AudioSource* source = go->AddComponent<AudioSource>();
  struct Record {
    const char* what;
    size_t capacity;
    std::function<void(const std::string&)> add;
    std::function<Strings()> take;
  };
  const Record records[] = {
      {"sounds played", kSoundRecordCapacity,
       [&](const std::string& name) {
         auto clip = std::make_shared<AudioClip>();
         clip->name = name;
         source->PlayOneShot(clip);
         engine.Frame(1.0f / 60, 1.0f / 60);
       },
       [] {
         Strings names;
         uint64_t lastFrame = 0;
         for (const SoundRecord& r : TakeSoundRecords()) {
           EXPECT_GE(r.frame, lastFrame) << r.name << " is recorded before an earlier play";
           lastFrame = r.frame;
           names.push_back(r.name);
         }
         return names;
       }},
      {"log lines", Log::kKeepLines, [](const std::string& line) { Log::Write(line); },
       [] {
         Strings lines;
         for (std::string& l : Log::TakeLines()) lines.push_back(l);
         return lines;
       }},
      {"URLs opened", 1000, [](const std::string& url) { Application::OpenURL(url); },
       [] { return Application::TakeOpenedUrls(); }},
  };
  Log::SetEcho(false);
  for (const Record& r : records) {
    SCOPED_TRACE(r.what);
    r.take();
    const int total = static_cast<int>(r.capacity) + 25;
    for (const std::string& s : Numbered(0, total)) r.add(s);
    EXPECT_EQ(r.take(), Numbered(25, total)) << "the newest " << r.capacity << ", oldest first";
    for (const std::string& s : Numbered(0, 2)) r.add(s);
    EXPECT_EQ(r.take(), Numbered(0, 2)) << "only what came after the last take";
  }
  Log::SetEcho(true);
}

}  // namespace
}  // namespace sf
