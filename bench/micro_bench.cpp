// Micro-benchmarks of the program's per-frame CPU work that needs no GL:
// the oscillator update, the particle update with a full pool, and the BMP
// decoding done once per image at start-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "sim/settings.h"
#include "resources/bmp.h"
#include "sim/oscillators.h"
#include "sim/random.h"

namespace {
constexpr float kFrameDt = 1.0f / 60.0f;

void DefaultSettings(SimSettings& s) {
  s.universeRotateSpeed = 1.0f;
  s.universeMoveSpeed = 1.0f;
  s.mainSpeed = 1.0f;
  s.lightRotateSpeed = 1.0f;
}

void BM_UpdateOscillators(benchmark::State& state) {
  DefaultSettings(simSettings);
  SeedRandom(0);
  InitOscillators(OSCILLATOR_COUNT);
  for (auto _ : state) {
    UpdateOscillators(OSCILLATOR_COUNT, kFrameDt, simSettings);
    benchmark::DoNotOptimize(phase);
  }
  state.SetItemsProcessed(state.iterations() * OSCILLATOR_COUNT);
}
BENCHMARK(BM_UpdateOscillators);

// Every slot live on the spawn ring and none ever expiring, so each call
// moves all 640.
void FillPool(ParticleSystem& system) {
  SeedRandom(0);
  for (int i = 0; i < system.capacity; ++i) system.pool[i].active = 0;
  for (int i = 0; i < system.capacity; ++i) {
    const double a = RandomUnit(kTwoPi);
    system.SpawnParticle(static_cast<float>(std::cos(a)), -0.25f, static_cast<float>(std::sin(a)),
                         0.0f, 1.0f);
    system.pool[i].deathTime = 1.0e30f;
  }
}

void BM_UpdateParticlesFullPool(benchmark::State& state) {
  ParticleSystem& system = particleSystem;
  FillPool(system);
  system.liftStep = 0.01f;
  if (system.LiveCount() != PARTICLE_CAPACITY) {
    state.SkipWithError("the pool is not full");
    return;
  }
  for (auto _ : state) {
    system.UpdateParticles(1.0f, kFrameDt, 1.0f);
    benchmark::DoNotOptimize(system.pool);
  }
  state.SetItemsProcessed(state.iterations() * PARTICLE_CAPACITY);
}
BENCHMARK(BM_UpdateParticlesFullPool);

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  int c = 0;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// alpha < 0 averages the brightness (font and smoke); otherwise the
// near-black cut of the funnel images.
void BM_DecodeBmpTexels(benchmark::State& state, const char* fileName, int alpha,
                        int threshold) {
  const std::vector<uint8_t> bytes = ReadFile(std::string(GRAVIMORPH_DATA_DIR) + "/" + fileName);
  if (bytes.size() != kBmpFileBytes) {
    state.SkipWithError("cannot read the image");
    return;
  }
  static uint8_t texels[kTexelBytes];
  for (auto _ : state) {
    DecodeBmpTexels(bytes.data(), bytes.size(), alpha, threshold, texels);
    benchmark::DoNotOptimize(texels);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_DecodeBmpTexels, smoke_average_alpha, "smoke128.bmp", -1, 0);
BENCHMARK_CAPTURE(BM_DecodeBmpTexels, cloudbw_threshold, "cloudbw2128.bmp", 250, 25);
}  // namespace

BENCHMARK_MAIN();
