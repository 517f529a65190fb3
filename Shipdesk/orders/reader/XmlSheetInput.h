#pragma once
// The bytes of an Excel 2003 XML sheet as UTF-8 for the XML parser. The
// encoding is the one a byte order mark or the XML declaration names: UTF-8
// (also when none is named), UTF-16, GB2312 (read as its superset GBK, as
// Windows writes it), GBK, GB18030 or ISO-8859-1; all but UTF-8 go through
// iconv. Any other encoding, or bytes that are wrong for it, refuse the
// document. A fault in the bytes is reported only after the text before it
// has been handed out, so the parser meets the document's own faults first
// and the verdict does not depend on the pieces the bytes arrive in.

#include <iconv.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "SheetReadBudget.h"

namespace sheet {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `to`: how many, 0 at the end, -1 on an error.
  virtual long Read(char* to, std::size_t size) = 0;
};

// An open file, read from where it stands; the caller keeps it open.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(int fd) : m_fd(fd) {}
  long Read(char* to, std::size_t size) override;

 private:
  int m_fd;
};

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : m_bytes(bytes) {}
  long Read(char* to, std::size_t size) override;

 private:
  std::string_view m_bytes;
};

// Why a read was refused, first reason only; the detail is for the log.
struct ReadFault {
  ReadFailure reason = ReadFailure::kNone;
  std::string detail;
  // Records the reason unless one is there already; false, for returns.
  bool Set(ReadFailure why, std::string what);
};

class XmlSheetInput {
 public:
  explicit XmlSheetInput(ByteSource& source) : m_source(source) {}
  ~XmlSheetInput();
  XmlSheetInput(const XmlSheetInput&) = delete;
  XmlSheetInput& operator=(const XmlSheetInput&) = delete;

  // Reads the byte order mark and the XML declaration and picks the
  // conversion. False when the document is refused (Fault()).
  bool Start();
  // Up to `size` (at least 4) bytes of UTF-8 into `to`: how many, 0 at the
  // end of the document, -1 when it is refused (Fault()).
  long Read(char* to, std::size_t size);
  const ReadFault& Fault() const { return m_fault; }

 private:
  bool OpenConverter(const char* from);
  bool ReadRaw();
  long Convert(char* to, std::size_t size);

  ByteSource& m_source;
  ReadFault m_fault;
  ReadFault m_ahead;  // a fault in bytes not yet handed out
  iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
  std::string m_raw;  // bytes read, not yet handed out or converted
  std::size_t m_rawAt = 0;
  std::unique_ptr<char[]> m_chunk;
  bool m_rawEnd = false;
};

}  // namespace sheet
