/*
 * Turns the bytes of a compound file into named streams. Open checks the header, gathers the list
 * of sectors that hold the allocation table, joins them into m_fat and walks the directory into
 * m_root and m_rootChildren. ReadStream needs a successful Open before it, since it looks names up
 * there and follows sectors through that table. Small streams take a detour: ReadMini loads the
 * root entry's own stream and a second table, then collects 64-byte pieces. Chains in both tables
 * go through Chain, which stops loops and numbers out of range.
 */
#include "CompoundFile.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace sheet {
namespace {

constexpr unsigned char kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderFields = 512;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kHeaderFatEntries = 109;
enum : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace

CompoundFile::Result CompoundFile::Open(std::string_view bytes) {
  *this = CompoundFile();
  m_bytes = bytes;
  if (bytes.size() < kHeaderFields || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return Result::kNotCompound;
  }
  // The sector size is a power of two: a shift of 9 gives 512 bytes, 12 gives 4096. The mini
  // sector shift must be 6, that is 64 bytes, because kMiniSectorSize is fixed.
  const std::uint16_t shift = Le16(bytes, 0x1E);
  if (Le16(bytes, 0x1C) != 0xFFFE || (shift != 9 && shift != 12) || Le16(bytes, 0x20) != 6) return Result::kDamaged;
  m_sectorSize = std::size_t{1} << shift;
  m_version4 = shift == 12;
  // The header takes the first sector; sector n follows at (n + 1) sectors.
  if (bytes.size() <= m_sectorSize) return Result::kDamaged;
  // Rounds up so that a partial last sector counts. A file of 1300 bytes with 512-byte sectors has
  // 788 bytes after the header, which makes 2 sectors, the second holding 276 bytes.
  m_sectorCount = (bytes.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize;

  const std::uint32_t fatSectors = Le32(bytes, 0x2C);
  const std::uint32_t firstDirectory = Le32(bytes, 0x30);
  m_miniCutoff = Le32(bytes, 0x38);
  m_firstMiniFat = Le32(bytes, 0x3C);
  m_miniFatSectors = Le32(bytes, 0x40);
  std::uint32_t difat = Le32(bytes, 0x44);
  // Each table sector is a sector of the file: a larger count is a lie.
  if (fatSectors == 0 || fatSectors > m_sectorCount || m_miniFatSectors > m_sectorCount) return Result::kDamaged;

  std::vector<std::uint32_t> fatSectorList;
  // The 109 entries of 4 bytes from 0x4C end exactly at byte 512, so these reads stay within the
  // length checked at the top.
  for (std::size_t i = 0; i < kHeaderFatEntries && fatSectorList.size() < fatSectors; ++i) {
    fatSectorList.push_back(Le32(bytes, 0x4C + 4 * i));
  }
  // The rest of the list is in a chain of its own, the last entry of each
  // sector naming the next.
  std::vector<bool> seen(m_sectorCount, false);
  const std::size_t perSector = m_sectorSize / 4;
  while (fatSectorList.size() < fatSectors) {
    // The end mark fails the range test too, so a list that runs out before it has named
    // fatSectors sectors counts as damage.
    if (difat >= m_sectorCount || seen[difat]) return Result::kDamaged;
    seen[difat] = true;
    const std::string_view sector = Sector(difat);
    if (sector.size() < m_sectorSize) return Result::kDamaged;
    // Stops one entry early because the last one is the link: a 512-byte sector carries 127 sector
    // numbers and the number of the next list sector.
    for (std::size_t i = 0; i + 1 < perSector && fatSectorList.size() < fatSectors; ++i) {
      fatSectorList.push_back(Le32(sector, 4 * i));
    }
    difat = Le32(sector, m_sectorSize - 4);
  }
  // Entry n of the joined table names the sector that follows sector n, so the parts must be
  // appended whole and in list order; a skipped entry would shift all those after it.
  m_fat.reserve(fatSectorList.size() * perSector);
  for (const std::uint32_t id : fatSectorList) {
    if (id >= m_sectorCount) return Result::kDamaged;
    const std::string_view sector = Sector(id);
    // A last sector cut short: the entries it lacks are no sectors anyway.
    for (std::size_t i = 0; i < perSector; ++i) m_fat.push_back(4 * i + 4 <= sector.size() ? Le32(sector, 4 * i) : kNoEntry);
  }
  return ReadDirectory(firstDirectory) ? Result::kOk : Result::kDamaged;
}

std::string_view CompoundFile::Sector(std::uint32_t sector) const {
  // Widened before 1 is added, so that with a 64-bit size_t the number 0xFFFFFFFF lands far past
  // the file instead of wrapping round to the header.
  const std::size_t at = (static_cast<std::size_t>(sector) + 1) * m_sectorSize;
  return at < m_bytes.size() ? m_bytes.substr(at, m_sectorSize) : std::string_view();
}

bool CompoundFile::Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::size_t count,
                         std::vector<std::uint32_t>& sectors) {
  sectors.clear();
  // A chain uses each entry at most once, so it cannot be longer than its table.
  if (count > table.size()) return false;
  std::vector<bool> seen(table.size(), false);
  std::uint32_t at = start;
  // With a count the walk stops after that many sectors, whether or not the chain goes on; with 0
  // only the end mark ends it well. For the table {1, 2, end} and start 0, count 2 gives sectors 0
  // and 1, count 0 gives 0, 1 and 2.
  while (count == 0 || sectors.size() < count) {
    if (at == kEndOfChain && count == 0) return true;
    if (at >= table.size() || seen[at]) return false;
    seen[at] = true;
    sectors.push_back(at);
    at = table[at];
  }
  return true;
}

bool CompoundFile::ReadDirectory(std::uint32_t start) {
  std::vector<std::uint32_t> sectors;
  // The directory's length is not taken from the header, so its chain is followed to the end mark.
  if (!Chain(m_fat, start, 0, sectors) || sectors.empty()) return false;
  std::string directory;
  for (const std::uint32_t id : sectors) {
    const std::string_view sector = Sector(id);
    // Whole sectors only: the fixed offsets read from each 128-byte entry below then lie inside
    // the buffer, the root entry's included.
    if (sector.size() < m_sectorSize) return false;
    directory.append(sector);
  }
  const std::size_t count = directory.size() / kEntrySize;
  auto entry = [&](std::size_t index) {
    const std::string_view raw = std::string_view(directory).substr(index * kEntrySize, kEntrySize);
    Entry out;
    // The stored length is in bytes and counts the closing zero. "Workbook" has 18, which is 9
    // units, and i + 1 < 9 keeps the 8 letters. The limit of 64 keeps a larger claim inside the
    // name field.
    const std::uint16_t nameBytes = std::min<std::uint16_t>(Le16(raw, 64), 64);
    for (std::size_t i = 0; i + 1 < nameBytes / 2u; ++i) out.name += static_cast<char16_t>(Le16(raw, 2 * i));
    out.type = static_cast<std::uint8_t>(raw[66]);
    out.start = Le32(raw, 116);
    // Version 3 files may leave junk in the size's high half.
    out.size = m_version4 ? Le64(raw, 120) : Le32(raw, 120);
    return out;
  };
  m_root = entry(0);
  if (m_root.type != kRoot) return false;
  // The root's children form a tree through their left and right siblings.
  std::vector<bool> seen(count, false);
  // The root's child link at offset 76 is the way in. A list of pending entries replaces
  // recursion, so a lopsided tree does not deepen the call stack. The child links of other
  // storages are not followed, so Find sees the root level alone.
  std::vector<std::uint32_t> pending = {Le32(directory, 76)};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // An absent sibling is marked by a number past the count and drops out here. Links back to the
    // root or to an entry already met are skipped without refusing the file.
    if (index >= count || index == 0 || seen[index]) continue;
    seen[index] = true;
    const std::string_view raw = std::string_view(directory).substr(index * kEntrySize, kEntrySize);
    pending.push_back(Le32(raw, 68));
    pending.push_back(Le32(raw, 72));
    Entry child = entry(index);
    if (child.type == kStream || child.type == kStorage) m_rootChildren.push_back(std::move(child));
  }
  return true;
}

// The pointer leads into m_rootChildren and is good until the next Open.
const CompoundFile::Entry* CompoundFile::Find(std::u16string_view name) const {
  for (const Entry& entry : m_rootChildren) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool CompoundFile::ReadRegular(std::uint32_t start, std::uint64_t size, std::string_view& bytes,
                               std::string& copy) const {
  bytes = {};
  if (size == 0) return true;
  // Also bounds the size before it is rounded up and narrowed to size_t below.
  if (size > m_bytes.size()) return false;
  const std::size_t count = static_cast<std::size_t>((size + m_sectorSize - 1) / m_sectorSize);
  std::vector<std::uint32_t> sectors;
  if (!Chain(m_fat, start, count, sectors)) return false;
  const std::size_t length = static_cast<std::size_t>(size);
  // What the last sector must supply: 1300 bytes in 512-byte sectors need 3, and the last gives
  // 1300 - 1024 = 276.
  const std::size_t lastBytes = length - (count - 1) * m_sectorSize;
  if (Sector(sectors.back()).size() < lastBytes) return false;  // cut short
  bool inOrder = true;
  for (std::size_t i = 1; i < count && inOrder; ++i) inOrder = sectors[i] == sectors[i - 1] + 1;
  // When the sectors are consecutive and the last one holds enough, those before it are whole, so
  // one view covers the stream and nothing is copied.
  if (inOrder) {
    bytes = m_bytes.substr((static_cast<std::size_t>(sectors[0]) + 1) * m_sectorSize, length);
    return true;
  }
  copy.clear();
  copy.reserve(length);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view sector = Sector(sectors[i]);
    const std::size_t want = i + 1 < count ? m_sectorSize : lastBytes;
    if (sector.size() < want) return false;
    copy.append(sector.substr(0, want));
  }
  // From here the result is a view of the caller's string, which must stay unchanged while bytes
  // is in use.
  bytes = copy;
  return true;
}

bool CompoundFile::ReadMini(std::uint32_t start, std::uint64_t size, std::string& copy) const {
  // The mini stream lives in the root entry's regular chain, its table in a
  // chain of its own.
  std::string_view miniStream;
  std::string miniCopy;
  if (!ReadRegular(m_root.start, m_root.size, miniStream, miniCopy)) return false;
  std::string_view tableBytes;
  std::string tableCopy;
  if (!ReadRegular(m_firstMiniFat, static_cast<std::uint64_t>(m_miniFatSectors) * m_sectorSize, tableBytes,
                   tableCopy)) {
    return false;
  }
  std::vector<std::uint32_t> table(tableBytes.size() / 4);
  // This table is indexed by mini sector and chained like the main one, so Chain serves both.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = Le32(tableBytes, 4 * i);
  const std::size_t count = static_cast<std::size_t>((size + kMiniSectorSize - 1) / kMiniSectorSize);
  std::vector<std::uint32_t> sectors;
  if (!Chain(table, start, count, sectors)) return false;
  const std::size_t length = static_cast<std::size_t>(size);
  copy.clear();
  copy.reserve(length);
  for (const std::uint32_t sector : sectors) {
    const std::size_t at = static_cast<std::size_t>(sector) * kMiniSectorSize;
    // The last piece takes what is left: a stream of 150 bytes is copied as 64, 64 and 22.
    const std::size_t want = std::min(kMiniSectorSize, length - copy.size());
    if (at >= miniStream.size() || miniStream.size() - at < want) return false;
    copy.append(miniStream.substr(at, want));
  }
  return true;
}

bool CompoundFile::ReadStream(std::u16string_view name, std::string_view& bytes, std::string& copy) const {
  const Entry* entry = Find(name);
  if (!entry || entry->type != kStream) return false;
  // Streams below the cut-off live in the mini stream; the size is checked
  // against the file before any table is built for it.
  if (entry->size > m_bytes.size()) return false;
  if (entry->size < m_miniCutoff) {
    if (!ReadMini(entry->start, entry->size, copy)) return false;
    bytes = copy;
    return true;
  }
  return ReadRegular(entry->start, entry->size, bytes, copy);
}

}  // namespace sheet
