#pragma once
// The RC4 stream cipher. One state carries one keystream: consecutive
// Rc4Crypt calls continue it, so enciphering two buffers one after the other
// equals enciphering their concatenation.

#include <cstddef>

#include "platform/WinTypes.h"

struct Rc4State {
  BYTE enabled;  // the caller sets 1 before Rc4Init; 0 leaves buffers unchanged
  BYTE S[256];
  BYTE i;
  BYTE j;
};

// Key schedule. A null or empty key disables the state (enabled = 0) and
// changes nothing else.
void Rc4Init(Rc4State& state, const void* key, std::size_t keyLength);
// Enciphers or deciphers (the same operation) the buffer in place; does
// nothing for a null buffer or a disabled state.
void Rc4Crypt(Rc4State& state, void* buffer, std::size_t length);
