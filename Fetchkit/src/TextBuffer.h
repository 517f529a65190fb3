#pragma once
// The library's text buffers (replies, pending parameters). Every one lives on
// the C heap, so free() releases any of them and realloc() extends them,
// whichever way it was made.

#include <cstddef>

namespace fetchkit {

// A buffer of at least `capacity` bytes that starts with the first `keep`
// bytes of `old` (null, or a buffer from here), which it replaces; `capacity`
// becomes the size actually usable. Null when out of memory: `old` then
// stays as it was.
char* ResizeTextBuffer(char* old, std::size_t keep, std::size_t& capacity);

}  // namespace fetchkit
