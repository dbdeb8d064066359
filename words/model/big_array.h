#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace contaparole {

// A growable array of plain values for the road's large tables.
//
// The first write to a fresh 4 KiB page costs a page fault, and on this kind
// of machine a fault costs several microseconds: filling 30 MB page by page
// takes longer than the work done in it.  So from kLarge bytes on, the memory
// comes straight from the kernel, 2 MiB aligned, its whole 2 MiB blocks
// marked for huge pages, and filling those costs one fault per 2 MiB (an
// array under 2 MiB stays in small pages).  Below kLarge it comes from
// operator new.  kLarge is where malloc, as the workers set it, would map
// the block itself, but with its heap locked: while the system is slow to
// map (other threads unmapping), every thread that allocates would wait,
// the window's too.  Untouched capacity costs address space only, so a
// caller may reserve generously (from the size of a file) without raising
// the resident memory.  Growth copies, so the hot paths reserve first.
// Invariant: size() <= capacity(); the values past size() are unspecified;
// capacity() * sizeof(T) <= the bytes allocated.
template <class T>
class TBigArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr std::size_t kLarge = std::size_t{1} << 20;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  TBigArray() = default;
  ~TBigArray() { release(data_, bytes_); }
  TBigArray(TBigArray&& other) noexcept { swap(other); }
  TBigArray& operator=(TBigArray&& other) noexcept {
    TBigArray(std::move(other)).swap(*this);
    return *this;
  }
  TBigArray(const TBigArray&) = delete;
  TBigArray& operator=(const TBigArray&) = delete;

  void swap(TBigArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(bytes_, other.bytes_);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for n values; throws std::bad_alloc and keeps the contents when the
  // memory cannot be had.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    T* fresh = allocate(n);
    if (size_ > 0) std::memcpy(fresh, data_, size_ * sizeof(T));
    release(data_, bytes_);
    data_ = fresh;
    capacity_ = n;
    bytes_ = n * sizeof(T);
  }
  // Room for `more` values after the last, growing by half at least.
  void reserveMore(std::size_t more) {
    if (size_ + more > capacity_) reserve(std::max(size_ + more, capacity_ + capacity_ / 2 + 16));
  }
  // New values are zero.
  void resize(std::size_t n) {
    reserve(n);
    if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
  }
  // Only within the capacity: the caller reserved.
  void setSize(std::size_t n) { size_ = n; }
  void push_back(const T& value) {
    reserveMore(1);
    data_[size_++] = value;
  }
  void clear() { size_ = 0; }
  // Gives the resident pages past size() back without moving the values, for
  // an array that will not grow again (a later write there finds zeros).
  void releaseSpare() noexcept { releaseBytes(size_ * sizeof(T), roundedBytes(bytes_)); }
  // The memory of `from`, an array of another plain type, as an empty array
  // of T: for values of T written over its values in place.
  template <class U>
  static TBigArray TakeOver(TBigArray<U>&& from) noexcept {
    static_assert(alignof(T) <= alignof(U));
    TBigArray taken;
    taken.data_ = reinterpret_cast<T*>(from.data_);
    taken.bytes_ = from.bytes_;
    taken.capacity_ = from.bytes_ / sizeof(T);
    from.data_ = nullptr;
    from.size_ = from.capacity_ = from.bytes_ = 0;
    return taken;
  }
  // Gives the memory back.
  void reset() { TBigArray().swap(*this); }

 private:
  template <class>
  friend class TBigArray;

  static std::size_t roundedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

  // The pages wholly inside bytes [from, to) of a block from the kernel go
  // back to it; a block from operator new keeps them.
  void releaseBytes(std::size_t from, std::size_t to) noexcept {
    if (bytes_ < kLarge) return;
    constexpr std::size_t kPage = 4096;
    const std::size_t first = (from + kPage - 1) / kPage * kPage;
    const std::size_t last = to / kPage * kPage;
    if (first < last) ::madvise(reinterpret_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
  }

  static T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T) - kHugePage) throw std::bad_alloc();
    if (n * sizeof(T) < kLarge) return static_cast<T*>(::operator new(n * sizeof(T)));
    // Over-map by one huge page and trim, so that the block starts on a
    // 2 MiB boundary.
    const std::size_t bytes = roundedBytes(n * sizeof(T));
    void* raw = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(raw);
    auto* aligned = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) / kHugePage * kHugePage);
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    char* const tail = aligned + bytes;
    const std::size_t tailBytes = static_cast<std::size_t>(start + bytes + kHugePage - tail);
    if (tailBytes > 0) ::munmap(tail, tailBytes);
    // Huge pages for the whole 2 MiB blocks that n values fill; the tail
    // stays in small pages, so an array of exact size wastes nothing.  Only
    // a hint: the memory works without it.
    const std::size_t whole = n * sizeof(T) / kHugePage * kHugePage;
    if (whole > 0) ::madvise(aligned, whole, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(aligned);
  }

  // `bytes`: what allocate was asked for, which tells how the block came.
  static void release(T* data, std::size_t bytes) {
    if (!data) return;
    if (bytes < kLarge)
      ::operator delete(data);
    else
      ::munmap(data, roundedBytes(bytes));
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;  // capacity_ * sizeof(T), or what TakeOver took
};

}  // namespace contaparole
