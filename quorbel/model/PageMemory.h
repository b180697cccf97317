#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Memory taken from the system a page at a time, for the storage of a large design: arrays
// reached at random (hash table slots), growing buffers of bytes (the text of a netlist, the
// recorded calls of a reader) and huge-page hints for vectors. A hint the kernel ignores, or a
// kernel without the advice, leaves everything working as with plain pages.

namespace quorbel {

/// A page, and a huge page as the kernel backs anonymous memory with one (transparent huge
/// pages of 2 MiB on x86-64).
inline constexpr size_t kPageSize = 4096;
inline constexpr size_t kHugePageSize = size_t{2} << 20;

/// Asks for huge pages behind the whole of `mapping`, `bytes` long, a mapping of the caller's
/// own. A hint only. Reached at random, memory on small pages misses the TLB on nearly every
/// access as well as the cache; huge pages also cut the page faults of filling it.
void AdviseHugePages(void* mapping, size_t bytes);

/// The same for `bytes` at `begin` that may share pages with other memory, such as a vector's
/// heap block: only the whole huge pages inside are named, so nothing outside is affected.
void AdviseHugePagesWithin(const void* begin, size_t bytes);

/// The same for the capacity of `items`, best called just after it was reserved, untouched.
template <class T>
void AdviseHugePagesWithin(std::vector<T>& items) {
  AdviseHugePagesWithin(items.data(), items.capacity() * sizeof(T));
}

/// Gives the whole pages `bytes` at `pages` hold back to the system, keeping the mapping: where
/// the system takes them they read as zero when next touched, where it does not they keep what
/// they held. A hint only, as the huge-page advice is.
void ReleasePages(void* pages, size_t bytes);

/// A stretch of memory; empty where `bytes` is 0.
struct PageRange {
  void* begin = nullptr;
  size_t bytes = 0;
};

/// The whole pages of the first `count` items of the capacity of `items`.
template <class T>
PageRange LeadingPages(const std::vector<T>& items, size_t count) {
  const auto begin = reinterpret_cast<uintptr_t>(items.data());
  const uintptr_t end = begin + std::min(count, items.capacity()) * sizeof(T);
  const uintptr_t first = (begin + kPageSize - 1) & ~uintptr_t{kPageSize - 1};
  const uintptr_t last = end & ~uintptr_t{kPageSize - 1};
  if (first >= last) return {};
  return {reinterpret_cast<void*>(first), last - first};
}

/// Gives the pages of the capacity of `items` beyond its first `count` items back to the system,
/// such as pages faulted in ahead that the items never reached (a hint, as ReleasePages).
template <class T>
void ReleasePagesBeyond(std::vector<T>& items, size_t count) {
  const auto begin = reinterpret_cast<uintptr_t>(items.data());
  const uintptr_t first =
      (begin + std::min(count, items.capacity()) * sizeof(T) + kPageSize - 1) &
      ~uintptr_t{kPageSize - 1};
  const uintptr_t last = (begin + items.capacity() * sizeof(T)) & ~uintptr_t{kPageSize - 1};
  if (first < last) ReleasePages(reinterpret_cast<void*>(first), last - first);
}

/// Faults in page ranges on a thread of its own, so that the kernel clears those pages beside
/// the caller's work rather than in its way when the caller first writes them. Faulting in
/// writes nothing, so the caller may fill the same pages meanwhile. Where no thread can be
/// started, or the kernel refuses the advice, the caller faults the pages in as it writes them.
///
/// The ranges are faulted in interleaved steps, in each step the same share of every range, so
/// that a caller who fills them side by side, each at a pace in proportion to its size, finds
/// all of them faulted in ahead of it: one after another, the first range would be done before
/// the last is begun, and the caller would overtake the thread in the last.
class Prefault {
 public:
  Prefault() = default;
  /// Waits for the thread: the ranges must outlive it.
  ~Prefault() { Wait(); }
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;

  /// Starts faulting in `ranges`, unless a thread was started already.
  template <size_t N>
  void Start(const std::array<PageRange, N>& ranges) {
    if (started()) return;
    stop_.store(false, std::memory_order_relaxed);
    try {
      thread_ = std::thread([this, ranges] { FaultIn(ranges.data(), ranges.size()); });
    } catch (const std::system_error&) {
    }
  }

  /// Whether a thread was started and not yet waited for.
  bool started() const { return thread_.joinable(); }

  /// Waits until the ranges are faulted in.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  /// Ends the faulting in after the step under way and waits for it: what is not faulted in
  /// yet the caller faults in as it writes it, and a range that is to be moved or given back
  /// is safe from the thread after this.
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    Wait();
  }

 private:
  void FaultIn(const PageRange* ranges, size_t count);

  std::thread thread_;
  std::atomic<bool> stop_{false};
};

/// Maps `bytes` of zeroed memory, a whole number of pages; throws std::bad_alloc when the
/// system refuses.
void* MapPages(size_t bytes);
/// Gives back what MapPages mapped.
void UnmapPages(void* pages, size_t bytes) noexcept;

/// A fixed-size array of default `T`s in a mapping of its own, for storage that is reached at
/// random places, such as the slots of a hash table. One of a huge page or more is asked to be
/// backed by huge pages.
template <class T>
class MappedArray {
  static_assert(std::is_trivially_destructible_v<T>, "the mapping is returned without them");

 public:
  MappedArray() = default;
  ~MappedArray() { Free(); }
  MappedArray(MappedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedArray& operator=(MappedArray&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  /// `size` default items; throws std::bad_alloc when memory runs out.
  explicit MappedArray(size_t size) : MappedArray(size, true) {}

  /// `size` items of all zero bits, as the kernel gives fresh memory: nothing is written, and a
  /// page costs memory only once it is touched. For a `T` whose zero bits are a value.
  static MappedArray Zeroed(size_t size) { return MappedArray(size, false); }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& operator[](size_t at) { return data_[at]; }
  const T& operator[](size_t at) const { return data_[at]; }
  T* data() { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  MappedArray(size_t size, bool fill) : size_(size) {
    static_assert(std::is_trivially_copyable_v<T>, "items are made of bytes");
    if (size == 0) return;
    data_ = static_cast<T*>(MapPages(Bytes()));
    if (Bytes() >= kHugePageSize) AdviseHugePages(data_, Bytes());
    if (fill) std::uninitialized_fill_n(data_, size_, T{});
  }

  size_t Bytes() const { return size_ * sizeof(T); }
  void Free() {
    if (data_ != nullptr) UnmapPages(data_, Bytes());
    data_ = nullptr;
    size_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

/// Bytes in a mapping of their own that grows and shrinks keeping what it holds: where the
/// mapping cannot grow in place the kernel moves its pages instead of copying them, and it goes
/// back to the system whole. Fresh bytes read as zero.
class MappedBuffer {
 public:
  MappedBuffer() = default;
  ~MappedBuffer();
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  MappedBuffer(MappedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  MappedBuffer& operator=(MappedBuffer&& other) noexcept {
    if (this != &other) {
      MappedBuffer old(std::move(*this));
      data_ = std::exchange(other.data_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  char* data() const { return data_; }
  size_t capacity() const { return capacity_; }

  /// Makes the capacity `bytes` (more than 0) rounded up to whole pages. Growing may move the
  /// bytes, shrinking never does. False, with the buffer as it was, where the system refuses.
  bool Resize(size_t bytes);

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace quorbel
