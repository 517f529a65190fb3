#pragma once
// Machine texts the login sends besides the adapter address (AdapterAddress.h):
// the operating system and the browser engine version.

#include "platform/WinTypes.h"

// Appends the text of the running system to the 128-byte buffer: the
// distribution's name from /etc/os-release, the bitness and the kernel
// release from uname, e.g. "Debian GNU/Linux 12 (bookworm), 64-bit (kernel
// 6.1.0-18-amd64)". TRUE; nothing is written when uname fails.
BOOL GetOSDisplayString(char* out);

// Appends the version of the embedded browser engine (Chromium, the engine
// behind the program's browser tabs) to the 128-byte buffer. TRUE when a
// version was appended.
BOOL GetIEVersion(char* out);
