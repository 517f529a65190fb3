#pragma once
// The version service's reply as the update checker reads it (Replykit on
// the raw reply and on its code page 936 form), and the package file name
// its address gives. No Qt: the fuzz target runs these on any bytes.

#include <string>

#include "platform/WinTypes.h"

struct VERSION_OFFER {
  CString version;     // as the service wrote it, in code page 936
  CString packageUrl;  // the package's address
  CString digest;      // its SHA-256, 64 lower-case hex digits; empty when the reply has none
  std::string signedVersion;  // the version text as received (UTF-8), as the signature covers it
  std::string signature;      // Base64 of the offer's signature, unchecked; empty when the reply has none
};

// FALSE unless the reply reads as a success with a version and an address
// (`offer` is then left alone). `reply` is the text exactly as received.
BOOL ReadVersionReply(const char* reply, VERSION_OFFER& offer);

namespace update {

// The package's file name: the text after the last "/" of the address (the
// whole address without one). Empty unless it is made of A-Z a-z 0-9 . _ -
// and is neither "." nor "..".
CString PackageFileName(const CString& url);

}  // namespace update
