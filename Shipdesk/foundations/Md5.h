#pragma once
// MD5 (RFC 1321). The digest is taken on a copy of the running state, so bytes
// added after a Digest or ToString continue the same message.

#include <string>

#include "platform/WinTypes.h"

class CMd5 {
 public:
  CMd5(const void* data, UINT length);
  explicit CMd5(const std::string& text);

  void Update(const void* data, UINT length);
  void Final();
  // The 16 raw digest bytes, valid while the object lives and no bytes are added.
  const BYTE* Digest();
  // 32 lower-case hex digits.
  std::string ToString();

 private:
  void Init();
  void Transform(const BYTE block[64]);

  DWORD m_state[4];
  DWORD m_count[2];  // bits added, low word first
  BYTE m_buffer[64];
  BYTE m_digest[16];
  BYTE m_finalized;
};
