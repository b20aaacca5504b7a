// Steady frames allocate nothing in the program's own code.
//
// Every heap entry point of the process (malloc and its relatives from the C
// library, and every form of operator new) is replaced here and forwards to
// the C library's allocator. While a frame is counted, each allocation made
// on the calling thread is attributed by its call stack: the innermost caller
// outside the allocator and the C/C++ runtime libraries owns it. That caller
// is either our code (linked into this executable) or a library - in practice
// Mesa, which allocates on the calling thread for its own bookkeeping while
// it takes our immediate-mode geometry, and LLVM (C++, so through operator
// new) when it builds a shader variant. Counting only operator new would miss
// a malloc of ours made through the C library (snprintf, fopen, strdup) and
// would still see LLVM's allocations; a baseline of "the same GL calls
// without our code" would be a second copy of the drawing code. Attributing
// by the stack keeps Mesa's allocations visible in the report without
// letting them hide or fake one of ours. The other threads (llvmpipe's
// rasterizers) are never counted: the flag is thread-local.
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/support/gl_window.h"
#include "tests/support/program_state.h"

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace probe {
enum class Owner { kOurs, kLibrary, kUnknown };

// Executable address ranges of every loaded object, taken before counting
// starts so that attributing an allocation itself allocates nothing.
struct Range {
  uintptr_t begin;
  uintptr_t end;
  bool ours;         // the test executable: our program code and this test
  bool passThrough;  // the C and C++ runtime: look further out for the owner
};
constexpr int kRangeCapacity = 512;
Range ranges[kRangeCapacity];
int rangeCount = 0;

struct Tally {
  long ours = 0;
  long library = 0;
  long unknown = 0;
};

constexpr int kRememberedCallers = 8;
// The first callers of one kind of owner, for a report.
struct Callers {
  void* frames[kRememberedCallers] = {};
  int count = 0;
  void Remember(void* where) {
    if (count < kRememberedCallers) frames[count++] = where;
  }
};

thread_local bool counting = false;
thread_local bool inside = false;
thread_local Tally tally;
thread_local Callers oursCallers;
thread_local Callers unknownCallers;

bool IsRuntimeLibrary(const char* name) {
  static const char* const kRuntime[] = {"/libc.so", "/libm.so", "/libstdc++.so", "/libgcc_s.so"};
  for (const char* runtime : kRuntime) {
    if (std::strstr(name, runtime) != nullptr) return true;
  }
  return false;
}

int AddObjectRanges(dl_phdr_info* info, size_t, void*) {
  const bool mainExecutable = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
    if (rangeCount == kRangeCapacity) return 1;
    const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    ranges[rangeCount++] = {begin, begin + header.p_memsz, mainExecutable,
                            !mainExecutable && IsRuntimeLibrary(info->dlpi_name)};
  }
  return 0;
}

const Range* FindRange(uintptr_t address) {
  for (int i = 0; i < rangeCount; ++i) {
    if (address >= ranges[i].begin && address < ranges[i].end) return &ranges[i];
  }
  return nullptr;
}

// Loads the unwinder and maps the loaded objects; both allocate, so this runs
// before anything is counted (and again after a library was loaded).
void Prepare() {
  void* frames[4];
  backtrace(frames, 4);
  rangeCount = 0;
  dl_iterate_phdr(AddObjectRanges, nullptr);
}

// The owner, and in `where` the owner's own frame (for a report).
Owner Attribute(void* caller, void** where) {
  constexpr int kDepth = 64;
  void* frames[kDepth];
  const int depth = backtrace(frames, kDepth);
  int first = 0;
  while (first < depth && frames[first] != caller) ++first;
  if (first == depth) {  // the unwinder lost the caller's frame: judge by the caller alone
    frames[0] = caller;
    first = 0;
  }
  for (int i = first; i < depth; ++i) {
    *where = frames[i];
    // A return address may sit one past its call's object; step back into it.
    const Range* range = FindRange(reinterpret_cast<uintptr_t>(frames[i]) - 1);
    if (range == nullptr) return Owner::kUnknown;
    if (range->passThrough) continue;
    return range->ours ? Owner::kOurs : Owner::kLibrary;
  }
  return Owner::kUnknown;
}

void Record(void* caller) {
  if (!counting || inside) return;
  inside = true;
  void* where = caller;
  switch (Attribute(caller, &where)) {
    case Owner::kOurs:
      ++tally.ours;
      oursCallers.Remember(where);
      break;
    case Owner::kLibrary:
      ++tally.library;
      break;
    case Owner::kUnknown:
      ++tally.unknown;
      unknownCallers.Remember(where);
      break;
  }
  inside = false;
}

void Start() {
  tally = Tally{};
  oursCallers.count = 0;
  unknownCallers.count = 0;
  counting = true;
}

Tally Stop() {
  counting = false;
  return tally;
}

std::string Describe(const Callers& callers) {
  std::string text;
  for (int i = 0; i < callers.count; ++i) {
    Dl_info info{};
    char line[256];
    void* const frame = callers.frames[i];
    if (dladdr(frame, &info) != 0 && info.dli_sname != nullptr) {
      std::snprintf(line, sizeof line, "  from %s+0x%lx\n", info.dli_sname,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(frame) -
                                               reinterpret_cast<uintptr_t>(info.dli_saddr)));
    } else {
      std::snprintf(line, sizeof line, "  from %p (see addr2line)\n", frame);
    }
    text += line;
  }
  return text;
}

void* NewOrThrow(size_t size, void* caller) {
  Record(caller);
  for (;;) {
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AlignedNewOrThrow(size_t size, std::align_val_t alignment, void* caller) {
  Record(caller);
  for (;;) {
    if (void* p = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* NewOrNull(size_t size, void* caller) noexcept {
  try {
    return NewOrThrow(size, caller);
  } catch (...) {
    return nullptr;
  }
}

void* AlignedNewOrNull(size_t size, std::align_val_t alignment, void* caller) noexcept {
  try {
    return AlignedNewOrThrow(size, alignment, caller);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace probe

#define PROBE_CALLER __builtin_return_address(0)

extern "C" {
void* malloc(size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_malloc(size);
}

void free(void* pointer) noexcept { __libc_free(pointer); }

void* calloc(size_t count, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, size_t count, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(pointer, count * size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}

void* valloc(size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
  probe::Record(PROBE_CALLER);
  return __libc_pvalloc(size);
}
}

void* operator new(size_t size) { return probe::NewOrThrow(size, PROBE_CALLER); }
void* operator new[](size_t size) { return probe::NewOrThrow(size, PROBE_CALLER); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return probe::NewOrNull(size, PROBE_CALLER);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return probe::NewOrNull(size, PROBE_CALLER);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return probe::AlignedNewOrThrow(size, alignment, PROBE_CALLER);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return probe::AlignedNewOrThrow(size, alignment, PROBE_CALLER);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return probe::AlignedNewOrNull(size, alignment, PROBE_CALLER);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return probe::AlignedNewOrNull(size, alignment, PROBE_CALLER);
}

void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {
constexpr uint32_t kFrameMs = 16;
constexpr int kWarmupFrames = 60;
constexpr int kCountedFrames = 300;

// Keeps the compiler from dropping an allocation whose result is unused.
void KeepAlive(void* p) { asm volatile("" : : "g"(p) : "memory"); }

void StartProgramOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  ASSERT_EQ(chdir(GRAVIMORPH_DATA_DIR), 0);
  ASSERT_TRUE(Init());
  // Init asks for full screen; a fixed size keeps every run alike.
  ResizeTestWindow(640, 480);
}

// The probe must see both kinds of owner, or a zero below proves nothing.
TEST(AllocationProbe, CountsOurAllocationsDirectAndThroughTheCLibrary) {
  probe::Prepare();
  probe::Start();
  int* single = new int(7);
  KeepAlive(single);
  std::vector<double> values(100, 1.0);
  KeepAlive(values.data());
  void* raw = std::malloc(64);
  KeepAlive(raw);
  FILE* file = std::fopen("/dev/null", "r");  // the C library allocates the FILE for us
  const probe::Tally tally = probe::Stop();
  if (file != nullptr) std::fclose(file);
  std::free(raw);
  delete single;
  EXPECT_EQ(tally.ours, file != nullptr ? 4 : 3);
  EXPECT_EQ(tally.library, 0);
}

TEST(AllocationProbe, CountsMesaAllocationsAsTheLibrarys) {
  probe::Prepare();
  static uint8_t texels[64 * 64 * 4];
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  probe::Start();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glFinish();
  const probe::Tally tally = probe::Stop();
  glDeleteTextures(1, &texture);
  EXPECT_EQ(tally.ours, 0);
  EXPECT_GT(tally.library, 0);
}

struct FrameCase {
  const char* name;
  uint32_t startMs;
  int tessellation;
  int clearEachFrame;
  int universeOn;
  int spotlightsOn;
  int texturesOn;
  int polygonMode;
  int textureOption;
  int letterbox;
  int fpsClockOn;
  int helpVisible;
  int paused;
  float lightRotateSpeed;
  bool glErrorEachFrame;
};

// Together these reach every branch of DrawFrame that a steady run can take:
// title and message line, frame-rate line, help screen, GL error line,
// lighting, trails, letterbox, the three polygon modes and funnel textures,
// paused oscillators and a pool filling up with particles.
const FrameCase kFrameCases[] = {
    {"StartOfRunWithTitleAndMessage", 0, 30, 1, 1, 0, 1, 0, 2, 0, 0, 0, 0, 1.0f, false},
    {"EveryOverlayLitLetterboxed", 7000, 40, 1, 1, 1, 1, 0, 2, 3, 1, 1, 0, 1.0f, false},
    {"TrailsWireframeUntexturedNoStars", 7000, 40, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1.0f, false},
    {"PausedPointsDenseSpawning", 7000, 3, 1, 1, 0, 1, 2, 1, 0, 1, 0, 1, 8.0f, false},
    {"PendingGlErrorEveryFrame", 3600000, 12, 1, 1, 0, 1, 0, 2, 0, 1, 0, 0, 1.0f, true},
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class SteadyFrames : public testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    StartProgramOnce();
    const FrameCase& c = GetParam();
    ResetRunState(c.startMs);
    InitOscillators(OSCILLATOR_COUNT);
    // A run that has been going steadily up to the case's start.
    prevTimeSec = c.startMs * 0.001;
    nextFpsTime = c.startMs * 0.001 + 1.0;
    helpVisible = c.helpVisible;
    paused = c.paused;
    simSettings.tessellation = c.tessellation;
    simSettings.clearEachFrame = c.clearEachFrame;
    simSettings.universeOn = c.universeOn;
    simSettings.spotlightsOn = c.spotlightsOn;
    simSettings.texturesOn = c.texturesOn;
    simSettings.polygonMode = c.polygonMode;
    simSettings.textureOption = c.textureOption;
    simSettings.letterbox = c.letterbox;
    simSettings.fpsClockOn = c.fpsClockOn;
    simSettings.lightRotateSpeed = c.lightRotateSpeed;
    textOverlay.ShowMessage("Press ? key for Help Screen");
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    while (glGetError() != GL_NO_ERROR) {
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }

  // Frames on a clock of our own: one frame every kFrameMs from frame `first`.
  probe::Tally RunFrames(int first, int count, bool counted) {
    const FrameCase& c = GetParam();
    probe::Tally total;
    for (int i = 0; i < count; ++i) {
      elapsedMs = c.startMs + static_cast<uint32_t>(first + i) * kFrameMs;
      if (c.glErrorEachFrame) glEnable(0);  // leaves GL_INVALID_ENUM for the error line
      if (counted) probe::Start();
      const bool ok = DrawFrame();
      if (counted) {
        const probe::Tally frame = probe::Stop();
        total.ours += frame.ours;
        total.library += frame.library;
        total.unknown += frame.unknown;
      }
      EXPECT_TRUE(ok);
      glutSwapBuffers();
    }
    return total;
  }
};

TEST_P(SteadyFrames, AllocateNothingInOurCode) {
  RunFrames(0, kWarmupFrames, false);
  probe::Prepare();
  const probe::Tally tally = RunFrames(kWarmupFrames, kCountedFrames, true);
  EXPECT_EQ(tally.ours, 0) << "allocations made by our code in " << kCountedFrames
                           << " frames:\n"
                           << probe::Describe(probe::oursCallers);
  // An allocation whose owner no loaded object claims could be one of ours
  // that the unwinder lost, so none may be left unattributed.
  EXPECT_EQ(tally.unknown, 0) << "allocations no loaded object owns:\n"
                              << probe::Describe(probe::unknownCallers);
  RecordProperty("library_allocations", static_cast<int>(tally.library));
  RecordProperty("unattributed_allocations", static_cast<int>(tally.unknown));
  std::printf("[ counts   ] %d frames: ours %ld, libraries (Mesa, GLUT, X) %ld, unattributed %ld\n",
              kCountedFrames, tally.ours, tally.library, tally.unknown);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteadyFrames, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                           return std::string(info.param.name);
                         });
}  // namespace
