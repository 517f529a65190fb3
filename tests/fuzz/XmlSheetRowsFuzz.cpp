// The Excel 2003 XML stream reader on any bytes, in memory: it never
// crashes, and the rows and the verdict do not depend on the pieces the
// bytes arrive in (whole, or a few bytes at a time, as the first byte says).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "XmlSheetRows.h"

namespace {

class PieceSource : public sheet::ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}
  long Read(char* to, std::size_t size) override {
    const std::size_t n = std::min({size, m_piece, m_bytes.size()});
    m_bytes.copy(to, n);
    m_bytes.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view m_bytes;
  std::size_t m_piece;
};

struct Result {
  bool opened = false;
  bool table = false;
  sheet::ReadFailure failure = sheet::ReadFailure::kNone;
  std::map<std::size_t, CStringArray> rows;
  bool operator==(const Result&) const = default;
};

Result ReadAll(sheet::ByteSource& source) {
  Result result;
  sheet::ReadBudget budget;
  sheet::XmlSheetReader reader(source, budget);
  result.opened = reader.Open();
  result.table = reader.HasTable();
  sheet::XmlSheetRow row;
  std::size_t rows = 0;
  while (reader.NextRow(row) && ++rows < 100000) {
    // Rows come in increasing order, each once.
    if (result.rows.count(row.sheetRow) || (!result.rows.empty() && row.sheetRow < result.rows.rbegin()->first)) {
      std::abort();
    }
    row.AppendValues(result.rows[row.sheetRow]);
  }
  result.failure = reader.Failure();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PieceSource whole(bytes, bytes.size() + 1);
  PieceSource pieces(bytes, size ? 1 + data[0] % 7 : 1);
  if (!(ReadAll(whole) == ReadAll(pieces))) std::abort();
  return 0;
}
