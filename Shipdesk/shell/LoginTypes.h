#pragma once
// The login types the login-type service offers.

#include <vector>

struct LOGIN_TYPE_INFO {
  char title[64];  // shown in the login dialog's combo box
  char name[64];   // sent as "logintype" and saved in the settings
};
static_assert(sizeof(LOGIN_TYPE_INFO) == 128);

// Appends one record per entry of the reply (code page 936 text): the first
// `type` element of `types` and every later sibling element, whatever its
// name, that carries both a "title" and a "name" attribute. A title longer
// than 63 bytes is cut at the last whole character that fits; an entry whose
// name does not fit is skipped, as a cut name would be another type.
// False when `types` holds no `type` element or a record cannot be allocated.
bool ParseLoginTypeXml(const char* xml, std::vector<LOGIN_TYPE_INFO*>& types);

// The byte length of the longest start of the code page 936 text that fits
// `limit` bytes without splitting a two-byte character.
std::size_t AnsiPrefixLength(const char* text, std::size_t limit);
