#include "memory/large_pages.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FACETOR_POISON(data, bytes) ASAN_POISON_MEMORY_REGION(data, bytes)
#define FACETOR_UNPOISON(data, bytes) ASAN_UNPOISON_MEMORY_REGION(data, bytes)
#else
#define FACETOR_POISON(data, bytes) static_cast<void>(0)
#define FACETOR_UNPOISON(data, bytes) static_cast<void>(0)
#endif

namespace facetor {

void adviseLargePages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Large pages lie at multiples of their size: only the whole ones within the memory.
  constexpr std::uintptr_t kLargePage = kLargePageBytes;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

#ifdef __linux__

namespace {

// A run of large pages given back and kept for the next buffers.
struct KeptRun {
  char* data = nullptr;
  std::size_t bytes = 0;
};

// Each run is kept up to the size of the largest buffer that a later stage takes, so that
// the untouched end of a store's reserved room is not kept in its place.
constexpr std::size_t kMostKeptRunBytes = 2 * kLargePageBytes;
constexpr std::size_t kMostKeptRuns = kKeptLargePageBytes / kLargePageBytes;

std::mutex keptMutex;
KeptRun kept[kMostKeptRuns];
std::size_t keptRuns = 0;
std::size_t keptBytes = 0;

void unmap(char* data, std::size_t bytes) {
  if (bytes != 0) munmap(data, bytes);
}

// New memory, mapped with a large page to spare so that an aligned run lies within it.
char* mapLargePages(std::size_t bytes) {
  const std::size_t mapped = bytes + kLargePageBytes;
  void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  char* const first = static_cast<char*>(start);
  const auto at = reinterpret_cast<std::uintptr_t>(first);
  char* const aligned = first + (((at + kLargePageBytes - 1) & ~(kLargePageBytes - 1)) - at);
  unmap(first, static_cast<std::size_t>(aligned - first));
  unmap(aligned + bytes, static_cast<std::size_t>(first + mapped - (aligned + bytes)));
  adviseLargePages(aligned, bytes);
  return aligned;
}

}  // namespace

void* takeLargePages(std::size_t bytes) {
  KeptRun run;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    // The smallest kept run that holds them.
    std::size_t best = keptRuns;
    for (std::size_t i = 0; i < keptRuns; ++i) {
      if (kept[i].bytes >= bytes && (best == keptRuns || kept[i].bytes < kept[best].bytes)) {
        best = i;
      }
    }
    if (best != keptRuns) {
      run = kept[best];
      kept[best] = kept[--keptRuns];
      keptBytes -= run.bytes;
    }
  }
  if (run.data == nullptr) return mapLargePages(bytes);
  // Unpoisoned whole: memory mapped there later must not look poisoned.
  FACETOR_UNPOISON(run.data, run.bytes);
  unmap(run.data + bytes, run.bytes - bytes);
  return run.data;
}

void giveLargePagesBack(void* data, std::size_t bytes) {
  char* const run = static_cast<char*>(data);
  std::size_t keep = 0;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    if (keptRuns < kMostKeptRuns) {
      keep = std::min({bytes, kMostKeptRunBytes, kKeptLargePageBytes - keptBytes});
      if (keep != 0) {
        kept[keptRuns++] = KeptRun{run, keep};
        keptBytes += keep;
        FACETOR_POISON(run, keep);
      }
    }
  }
  unmap(run + keep, bytes - keep);
}

#else

// Where large pages are not advised the allocator takes ordinary memory; these serve alike.
void* takeLargePages(std::size_t bytes) {
  return ::operator new(bytes, std::align_val_t{kLargePageBytes});
}

void giveLargePagesBack(void* data, std::size_t) {
  ::operator delete(data, std::align_val_t{kLargePageBytes});
}

#endif

}  // namespace facetor
