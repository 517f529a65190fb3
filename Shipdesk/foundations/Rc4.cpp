#include "Rc4.h"

#include <utility>

void Rc4Init(Rc4State& state, const void* key, std::size_t keyLength) {
  if (!key || keyLength == 0) {
    state.enabled = 0;
    return;
  }
  const BYTE* keyBytes = static_cast<const BYTE*>(key);
  for (int k = 0; k < 256; ++k) state.S[k] = static_cast<BYTE>(k);
  BYTE j = 0;
  for (std::size_t k = 0; k < 256; ++k) {
    j = static_cast<BYTE>(j + state.S[k] + keyBytes[k % keyLength]);
    std::swap(state.S[k], state.S[j]);
  }
  state.i = 0;
  state.j = 0;
}

void Rc4Crypt(Rc4State& state, void* buffer, std::size_t length) {
  if (!buffer || !state.enabled) return;
  BYTE* bytes = static_cast<BYTE*>(buffer);
  BYTE i = state.i;
  BYTE j = state.j;
  for (std::size_t n = 0; n < length; ++n) {
    i = static_cast<BYTE>(i + 1);
    j = static_cast<BYTE>(j + state.S[i]);
    std::swap(state.S[i], state.S[j]);
    bytes[n] ^= state.S[static_cast<BYTE>(state.S[i] + state.S[j])];
  }
  state.i = i;
  state.j = j;
}
