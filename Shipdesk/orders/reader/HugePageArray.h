#pragma once
// A large array filled once from its start. On this system every fresh
// 4 KiB page costs a page fault of several microseconds: an array of 2 MiB or
// more asks for transparent huge pages (one fault per 2 MiB) instead. The
// capacity is fixed when reserved; pages never written are never faulted
// in, so a generous upper bound costs nothing. Elements start unset.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/HugePages.h"

template <class T>
class HugePageArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  bool Reserve(std::size_t count) {
    constexpr std::size_t kHugePage = 2u << 20;
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
    const bool huge = bytes >= kHugePage;
    const std::size_t rounded = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
    m_data.reset(static_cast<T*>(huge ? std::aligned_alloc(kHugePage, rounded) : std::malloc(rounded)));
    if (huge && m_data) platform::AdviseHugePages(m_data.get(), rounded);
    m_capacity = m_data ? count : 0;
    m_size = 0;
    return m_data != nullptr;
  }
  // False, adding nothing, when the elements do not fit.
  bool Append(const T* items, std::size_t count) {
    if (count > m_capacity - m_size) return false;
    if (count) std::memcpy(m_data.get() + m_size, items, count * sizeof(T));
    m_size += count;
    return true;
  }
  bool Append(const T& item) { return Append(&item, 1); }
  // The first `count` elements were written through data().
  void SetSize(std::size_t count) { m_size = std::min(count, m_capacity); }
  void Release() {
    m_data.reset();
    m_size = m_capacity = 0;
  }

  T* data() { return m_data.get(); }
  const T* data() const { return m_data.get(); }
  std::size_t size() const { return m_size; }
  const T& operator[](std::size_t i) const { return m_data.get()[i]; }

 private:
  struct Free {
    void operator()(T* data) const { std::free(data); }
  };
  std::unique_ptr<T, Free> m_data;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};
