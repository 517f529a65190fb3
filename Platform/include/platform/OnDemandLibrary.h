#pragma once
// A shared library the program does not link, opened on its first use
// instead, so that the libraries it brings along cost the start nothing. It
// stays open until the process ends. Nothing is logged here: a caller that
// wants a missing library traced does it itself. A static library of its own
// (PlatformOnDemand), for libraries that link nothing else of ours.

#include <mutex>

namespace platform {

class OnDemandLibrary {
 public:
  // Opens `soname` the way the loader would have found it, every symbol
  // bound at once and none of them made global.
  explicit OnDemandLibrary(const char* soname);

  bool IsOpen() const { return m_handle != nullptr; }

  // Looks `name` up into `function`; false (and `function` null) when the
  // library or the name is missing.
  template <typename Function>
  bool Bind(const char* name, Function& function) const {
    function = reinterpret_cast<Function>(Symbol(name));
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name) const;

  void* m_handle;
};

// The functions a caller takes from one library, as a table filled on the
// first Get from any thread: `bindAll` looks each up and answers whether all
// were found. Get answers null when the library or any function is missing.
template <typename Table>
class OnDemandFunctions {
 public:
  using BindAll = bool (*)(const OnDemandLibrary& library, Table& table);

  OnDemandFunctions(const char* soname, BindAll bindAll) : m_soname(soname), m_bindAll(bindAll) {}

  const Table* Get() {
    std::call_once(m_once, [this] {
      const OnDemandLibrary library(m_soname);
      m_loaded = library.IsOpen() && m_bindAll(library, m_table);
    });
    return m_loaded ? &m_table : nullptr;
  }

 private:
  const char* m_soname;
  BindAll m_bindAll;
  std::once_flag m_once;
  Table m_table{};
  bool m_loaded = false;
};

}  // namespace platform
