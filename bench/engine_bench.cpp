// Headless frame cost of the engine: an empty scene, and 1,000 objects each with an updating
// component and a static sensor. Reports heap allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

class Spinner : public sf::Component {
 public:
  const char* TypeName() const override { return "Spinner"; }
  void Update() override { transform()->localRotation += 90.0f * sf::Time::deltaTime(); }
};

void RunFrames(benchmark::State& state, int objects) {
  sf::Log::SetEcho(false);
  sf::Engine engine;
  for (int i = 0; i < objects; ++i) {
    sf::GameObject* o = sf::GameObject::Create("obj");
    o->transform().localPosition = {static_cast<float>(i % 40) * 2.0f, static_cast<float>(i / 40) * 2.0f, 0};
    o->AddComponent<Spinner>();
    o->AddComponent<sf::BoxCollider2D>()->isTrigger = true;
  }
  for (int i = 0; i < 120; ++i) engine.Frame(1 / 60.f, 1 / 60.f);  // warm up: starts, first steps
  uint64_t frames = 0;
  uint64_t allocs0 = bench::Allocations();
  for (auto _ : state) {
    engine.Frame(1 / 60.f, 1 / 60.f);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::Allocations() - allocs0) / static_cast<double>(frames ? frames : 1);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_EmptyScene(benchmark::State& state) { RunFrames(state, 0); }
void BM_ThousandObjects(benchmark::State& state) { RunFrames(state, 1000); }

BENCHMARK(BM_EmptyScene);
BENCHMARK(BM_ThousandObjects);

}  // namespace

BENCHMARK_MAIN();
