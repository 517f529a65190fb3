// peak_memory PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (its output to /dev/null) and prints on standard output the
// largest resident set it reached, in KiB, as the kernel counted it; exits
// with the program's exit code. A child's peak counts the pages it held
// before it started the program too, so the measured program must start
// from a process this small: started straight from the benchmark's Python
// (some hundred MiB), every program read as large as the benchmark.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  // fork, not vfork or posix_spawn: a child sharing this process's memory
  // until exec would be charged with all of it.
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  if (child < 0) {
    std::fprintf(stderr, "peak_memory: %s\n", std::strerror(errno));
    return 2;
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "peak_memory: %s\n", std::strerror(errno));
      return 2;
    }
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
