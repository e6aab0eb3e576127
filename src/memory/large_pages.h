#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace facetor {

/// Asks the system to back the memory at `data` with large pages where it can: a store of
/// megabytes filled from start to end then costs a page fault or two instead of one every
/// 4 KiB, which on a virtual machine costs microseconds each. Only a hint, and nothing where
/// the system has no such pages.
void adviseLargePages(const void* data, std::size_t bytes);

/// The size and alignment of a large page.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

/// True where adviseLargePages can ask for large pages: elsewhere memory is taken as it comes,
/// neither rounded up to whole large pages nor aligned to them.
#if defined(__linux__)
inline constexpr bool kLargePagesAdvised = true;
#else
inline constexpr bool kLargePagesAdvised = false;
#endif

/// `bytes`, a whole number of large pages, aligned to them and advised as large pages. Memory
/// given back by giveLargePagesBack() is taken again before new memory is asked for: the pages
/// of a buffer that a stage has filled and dropped then serve the next stage's buffers without
/// being cleared and faulted in again (on a virtual machine, a millisecond or so for each
/// large page the host has taken back). Throws std::bad_alloc when there is no memory.
void* takeLargePages(std::size_t bytes);
/// Gives back what takeLargePages(bytes) took. The pages are kept for the next buffers, within
/// kKeptLargePageBytes in all; what goes beyond that goes back to the system.
void giveLargePagesBack(void* data, std::size_t bytes);
/// The most memory kept for the next buffers.
inline constexpr std::size_t kKeptLargePageBytes = std::size_t{16} << 20;

/// The part of a large page that the smaller buffers take in whole numbers of: an eighth.
inline constexpr std::size_t kLargePagePartBytes = kLargePageBytes / 8;
/// The largest buffer that takes parts of a large page: four parts.
inline constexpr std::size_t kMostLargePagePartsBytes = 4 * kLargePagePartBytes;
/// `bytes`, from one to four parts of a large page, within a large page that other such
/// buffers share (the first with room enough, else one taken by takeLargePages()): a few
/// buffers of a quarter megabyte, as the readers of a drawing take, fill one large page between
/// them rather than one each, of which they would touch an eighth. Throws std::bad_alloc.
void* takeLargePageParts(std::size_t bytes);
/// Gives back what takeLargePageParts(bytes) took; a large page that no buffer takes any more
/// is given back as takeLargePages() took it.
void giveLargePagePartsBack(void* data, std::size_t bytes);

/// An allocator for the stores and buffers a conversion fills: from an eighth of a large page
/// (256 KiB) on, the memory takes whole large pages, advised as such. Even a buffer of that size,
/// filled once, costs less as one large page than as 64 small ones on a virtual machine.
template <class T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (!large(bytes)) return static_cast<T*>(::operator new(bytes));
    if (bytes <= kMostLargePagePartsBytes) return static_cast<T*>(takeLargePageParts(bytes));
    return static_cast<T*>(takeLargePages(pagesFor(bytes)));
  }
  void deallocate(T* data, std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (!large(bytes)) {
      ::operator delete(data);
    } else if (bytes <= kMostLargePagePartsBytes) {
      giveLargePagePartsBack(data, bytes);
    } else {
      giveLargePagesBack(data, pagesFor(bytes));
    }
  }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }

 private:
  static bool large(std::size_t bytes) {
    return kLargePagesAdvised && bytes >= kLargePagePartBytes;
  }
  static std::size_t pagesFor(std::size_t bytes) {
    return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  }
};

/// Room for `count` values of a plain type, left uninitialized, taken as LargePageAllocator
/// takes it.
template <class T>
class LargeBuffer {
  static_assert(std::is_trivial_v<T>);

 public:
  LargeBuffer() = default;
  explicit LargeBuffer(std::size_t count)
      : data_(LargePageAllocator<T>().allocate(count)), count_(count) {}
  ~LargeBuffer() {
    if (data_ != nullptr) LargePageAllocator<T>().deallocate(data_, count_);
  }
  LargeBuffer(LargeBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  LargeBuffer& operator=(LargeBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    return *this;
  }

  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace facetor
