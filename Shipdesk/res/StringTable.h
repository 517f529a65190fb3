#pragma once
// The texts of the program's string resources, UTF-8 here; LoadStringResource
// gives them as the code page 936 texts the program works with.

inline constexpr char kProductTitle[] = "蕨谷寄件助手";  // strings 128 and 57344
