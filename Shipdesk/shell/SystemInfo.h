#pragma once
// Machine texts the login sends: the first network adapter's address, the
// operating system and the browser engine version.

#include "platform/WinTypes.h"

// The first non-loopback interface with an IPv4 address and a hardware
// address (getifaddrs order). False when there is none.
bool ReadFirstAdapterAddress(BYTE address[6]);

// Writes "xx-xx-xx-xx-xx-xx" (lower case) into the 128-byte buffer, or leaves
// it as it was when no adapter is found. Always 1.
int GetMacAddressText(char* out);

// Appends the text of the running system to the 128-byte buffer: the
// distribution's name from /etc/os-release, the bitness and the kernel
// release from uname, e.g. "Debian GNU/Linux 12 (bookworm), 64-bit (kernel
// 6.1.0-18-amd64)". TRUE; nothing is written when uname fails.
BOOL GetOSDisplayString(char* out);

// Appends the version of the embedded browser engine (Chromium, the engine
// behind the program's browser tabs) to the 128-byte buffer. TRUE when a
// version was appended.
BOOL GetIEVersion(char* out);
