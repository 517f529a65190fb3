// FreeXL reads a workbook one 512-byte sector at a time with an fseek before
// each: on a file stream every one of them is a system call (glibc sets the
// file offset again on every seek), most of the helper's time on a large
// sheet. FreeXL's fopen, and only FreeXL's (the helper links FreeXL
// statically with --wrap=fopen), gives a read-only stream over the workbook
// mapped into memory instead, whose seeks and reads make no system call. (A
// file cut short while mapped ends the helper with SIGBUS: the workbook then
// does not open, as for any crash of the helper.)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t kSectorSize = 512;

struct MappedFile {
  const char* bytes = nullptr;  // null for an empty file
  off64_t size = 0;
  off64_t position = 0;
};

ssize_t ReadMapped(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<MappedFile*>(cookie);
  if (file->position >= file->size) return 0;
  const size_t count = std::min<size_t>(size, static_cast<size_t>(file->size - file->position));
  std::memcpy(buffer, file->bytes + file->position, count);
  file->position += static_cast<off64_t>(count);
  return static_cast<ssize_t>(count);
}

int SeekMapped(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<MappedFile*>(cookie);
  off64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position; break;
    case SEEK_END: base = file->size; break;
    default: return -1;
  }
  if (*offset < -base) return -1;  // before the start
  file->position = base + *offset;
  *offset = file->position;
  return 0;
}

int CloseMapped(void* cookie) {
  auto* file = static_cast<MappedFile*>(cookie);
  if (file->bytes) ::munmap(const_cast<char*>(file->bytes), static_cast<size_t>(file->size));
  delete file;
  return 0;
}

// The stream over `path` mapped, or null (errno set) when it cannot be.
FILE* OpenMapped(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  auto* file = new (std::nothrow) MappedFile;
  bool ok = file && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok && info.st_size > 0) {
    void* bytes = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ok = bytes != MAP_FAILED;
    if (ok) {
      file->bytes = static_cast<const char*>(bytes);
      file->size = info.st_size;
    }
  }
  ::close(fd);
  FILE* stream = ok ? ::fopencookie(file, "rb", {ReadMapped, nullptr, SeekMapped, CloseMapped}) : nullptr;
  if (!stream) {
    if (file) CloseMapped(file);
    return nullptr;
  }
  // A sector-sized buffer: FreeXL's reads of whole sectors then copy from the
  // mapping straight into its own buffer; a larger one would be refilled
  // whole after every seek, none would take small reads a byte at a time.
  std::setvbuf(stream, nullptr, _IOFBF, kSectorSize);
  return stream;
}

}  // namespace

extern "C" FILE* __real_fopen(const char* path, const char* mode);

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  const bool readOnly = path && mode && mode[0] == 'r' && !std::strchr(mode, '+');
  if (!readOnly) return __real_fopen(path, mode);
  FILE* stream = OpenMapped(path);
  // Not a regular file, say: FreeXL's own way.
  return stream ? stream : __real_fopen(path, mode);
}
