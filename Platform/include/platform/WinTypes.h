#pragma once
// The Windows and class-library type names the design's interfaces use, as thin
// aliases. Narrow texts are bytes of code page 936 (see CodePage.h).

#include <cstdint>
#include <string>
#include <vector>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The class library's multibyte string and string array.
using CString = std::string;
using CStringArray = std::vector<CString>;
