#include "XlsWorkbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BiffWorkbook.h"
#include "CompoundFile.h"
#include "HugePageArray.h"

namespace sheet {
namespace {

WorkbookGrid Failed(XlsFailure failure) {
  WorkbookGrid grid;
  grid.failure = failure;
  return grid;
}

}  // namespace

const char* XlsFailureName(XlsFailure failure) {
  switch (failure) {
    case XlsFailure::kNone: return "sheet read";
    case XlsFailure::kCannotOpen: return "cannot be opened";
    case XlsFailure::kNotAWorkbook: return "not a readable Excel 97-2003 workbook";
    case XlsFailure::kDamaged: return "a damaged workbook";
    case XlsFailure::kXlsx: return "an Excel 2007 or later workbook (.xlsx)";
    case XlsFailure::kEncrypted: return "protected by a password";
    case XlsFailure::kTooLarge: return "too large";
    case XlsFailure::kNoOrderSheet: return "no sheet Sheet1";
    case XlsFailure::kStopped: return "the read was stopped";
  }
  return "unknown";
}

namespace {

// The workbook stream of a file's bytes: a view into them, or a copy in
// `copy` when its sectors do not lie in order.
XlsFailure WorkbookStream(std::string_view bytes, std::string_view& stream, std::string& copy) {
  if (bytes.size() > kMaxWorkbookBytes) return XlsFailure::kTooLarge;
  // Excel 2007 and later: a zip package.
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return XlsFailure::kXlsx;
  CompoundFile file;
  if (file.Open(bytes) != CompoundFile::Result::kOk) return XlsFailure::kNotAWorkbook;
  // A package encrypted with a password is a compound file of these two.
  if (file.Has(u"EncryptionInfo") && file.Has(u"EncryptedPackage")) return XlsFailure::kEncrypted;
  // BIFF8 names its stream "Workbook", BIFF5 "Book".
  if (!file.ReadStream(u"Workbook", stream, copy) && !file.ReadStream(u"Book", stream, copy)) {
    return XlsFailure::kNotAWorkbook;
  }
  return XlsFailure::kNone;
}

}  // namespace

WorkbookGrid ReadXlsWorkbookBytes(std::string_view bytes, const StopCheck& stop) {
  std::string_view stream;
  std::string copy;
  const XlsFailure failure = WorkbookStream(bytes, stream, copy);
  return failure == XlsFailure::kNone ? ReadBiffWorkbook(stream, stop) : Failed(failure);
}

WorkbookGrid ReadXlsWorkbookFd(int fd, const StopCheck& stop) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Failed(XlsFailure::kCannotOpen);
  if (static_cast<unsigned long long>(info.st_size) > kMaxWorkbookBytes) return Failed(XlsFailure::kTooLarge);
  // Read, not mapped: a file cut short meanwhile must not end the process.
  // (HugePageArray: a few page faults for a large file instead of one a 4 KiB.)
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  HugePageArray<char> bytes;
  if (!bytes.Reserve(size)) return Failed(XlsFailure::kTooLarge);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(XlsFailure::kCannotOpen);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string_view stream;
  std::string copy;
  const XlsFailure failure = WorkbookStream(std::string_view(bytes.data(), got), stream, copy);
  if (failure != XlsFailure::kNone) return Failed(failure);
  // A copied stream no longer needs the file's bytes.
  if (!copy.empty()) bytes.Release();
  return ReadBiffWorkbook(stream, stop);
}

WorkbookGrid ReadXlsWorkbook(const std::string& path, const StopCheck& stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failed(XlsFailure::kCannotOpen);
  WorkbookGrid grid = ReadXlsWorkbookFd(fd, stop);
  ::close(fd);
  return grid;
}

}  // namespace sheet
