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

// New memory: where the system places a mapping of whole large pages at a multiple of their
// size (as Linux does from 6.7 on), as it comes; else mapped with a large page to spare, so
// that an aligned run lies within it.
char* mapLargePages(std::size_t bytes) {
  void* exact = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (exact == MAP_FAILED) throw std::bad_alloc();
  if ((reinterpret_cast<std::uintptr_t>(exact) & (kLargePageBytes - 1)) == 0) {
    adviseLargePages(exact, bytes);
    return static_cast<char*>(exact);
  }
  munmap(exact, bytes);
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
  // Parts of a shared page may be poisoned: memory mapped there later must not look so.
  FACETOR_UNPOISON(run, bytes);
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

namespace {

// A large page whose parts smaller buffers share, and which of its eight parts they take.
struct SharedPage {
  char* data = nullptr;
  unsigned taken = 0;  // a bit for each part, the first lowest
};

constexpr std::size_t kSharedPages = 8;
SharedPage sharedPages[kSharedPages];  // under keptMutex

std::size_t partsFor(std::size_t bytes) {
  return (bytes + kLargePagePartBytes - 1) / kLargePagePartBytes;
}

}  // namespace

void* takeLargePageParts(std::size_t bytes) {
  const std::size_t parts = partsFor(bytes);
  const unsigned mask = (1u << parts) - 1;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    for (SharedPage& page : sharedPages) {
      if (page.data == nullptr) continue;
      for (std::size_t first = 0; first + parts <= 8; ++first) {
        if ((page.taken & (mask << first)) == 0) {
          page.taken |= mask << first;
          char* const part = page.data + first * kLargePagePartBytes;
          FACETOR_UNPOISON(part, parts * kLargePagePartBytes);
          return part;
        }
      }
    }
  }
  // A new page, its first parts for this buffer. Where no more pages can be shared, the buffer
  // has it to itself.
  auto* const page = static_cast<char*>(takeLargePages(kLargePageBytes));
  std::lock_guard<std::mutex> lock(keptMutex);
  for (SharedPage& shared : sharedPages) {
    if (shared.data == nullptr) {
      shared = SharedPage{page, mask};
      break;
    }
  }
  return page;
}

void giveLargePagePartsBack(void* data, std::size_t bytes) {
  char* const part = static_cast<char*>(data);
  char* const page = part - (reinterpret_cast<std::uintptr_t>(part) & (kLargePageBytes - 1));
  const std::size_t parts = partsFor(bytes);
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    for (SharedPage& shared : sharedPages) {
      if (shared.data != page) continue;
      const auto first = static_cast<std::size_t>(part - page) / kLargePagePartBytes;
      shared.taken &= ~(((1u << parts) - 1) << first);
      if (shared.taken != 0) {
        FACETOR_POISON(part, parts * kLargePagePartBytes);
        return;
      }
      shared = SharedPage{};
      break;
    }
  }
  giveLargePagesBack(page, kLargePageBytes);
}

#else

// Where large pages are not advised the allocator takes ordinary memory; these serve alike.
void* takeLargePages(std::size_t bytes) {
  return ::operator new(bytes, std::align_val_t{kLargePageBytes});
}

void giveLargePagesBack(void* data, std::size_t) {
  ::operator delete(data, std::align_val_t{kLargePageBytes});
}

void* takeLargePageParts(std::size_t bytes) { return ::operator new(bytes); }

void giveLargePagePartsBack(void* data, std::size_t) { ::operator delete(data); }

#endif

}  // namespace facetor
