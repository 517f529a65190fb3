// For the update-lock test: holds a named mutex (as the update worker holds
// "Program Update") until its standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/NamedMutex.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::NamedMutexHolder holder(argv[1]);
  std::printf(holder.Held() ? "held\n" : "refused\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return holder.Held() ? 0 : 1;
}
