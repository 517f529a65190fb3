/*
 * Restarts a test program through the launcher unless the environment already names its folders.
 * The launcher sets that variable, so the second start returns at once instead of looping.
 */
#include "OwnFolders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testing_support {

void EnterOwnFolders(char** argv) {
  if (const char* own = std::getenv("SHIPDESK_TEST_OWN_FOLDERS"); own && *own) return;
  // The program by its own path: argv[0] may be a bare name found on PATH.
  char self[4096];
  // readlink writes no terminating zero, so one byte is kept free for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::fprintf(stderr, "cannot find this program's path: %s\n", std::strerror(errno));
    std::exit(2);
  }
  self[length] = '\0';
  std::vector<char*> arguments{const_cast<char*>(SHIPDESK_OWN_FOLDERS), self};
  for (char** argument = argv + 1; *argument; ++argument) arguments.push_back(*argument);
  arguments.push_back(nullptr);
  ::execv(SHIPDESK_OWN_FOLDERS, arguments.data());
  // Reached only when execv failed, as success never returns.
  std::fprintf(stderr, "cannot start %s: %s\n", SHIPDESK_OWN_FOLDERS, std::strerror(errno));
  std::exit(2);
}

}  // namespace testing_support
