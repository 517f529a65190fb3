#pragma once
// The compound file (OLE2 structured storage) an Excel 97-2003 workbook is
// wrapped in: header, sector allocation tables, directory and the streams of
// the root storage, read from the file's bytes in memory. Nothing in the
// file is trusted: every sector number and size is checked against the
// bytes, a chain that visits a sector twice is a loop and refused, and no
// table is sized by a declared count larger than the file can hold.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

class CompoundFile {
 public:
  enum class Result { kOk, kNotCompound, kDamaged };

  // `bytes` must outlive the object (streams may be views into it).
  Result Open(std::string_view bytes);

  // Whether the root storage holds an entry of this name (ASCII letters
  // compared without regard to case, as the format does).
  bool Has(std::u16string_view name) const { return Find(name) != nullptr; }

  // The bytes of the stream `name` of the root storage: a view into the
  // file where its sectors lie in order, else a copy made in `copy`. False
  // when there is no such stream or its chain or size is damaged.
  bool ReadStream(std::u16string_view name, std::string_view& bytes, std::string& copy) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  const Entry* Find(std::u16string_view name) const;
  std::string_view Sector(std::uint32_t sector) const;
  // The sectors of a chain in `table`: `count` of them (exactly), or every
  // one up to the end mark when `count` is 0. False on a loop, a number
  // outside the table or a chain that ends early.
  static bool Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::size_t count,
                    std::vector<std::uint32_t>& sectors);
  // `size` bytes of a chain of regular sectors.
  bool ReadRegular(std::uint32_t start, std::uint64_t size, std::string_view& bytes, std::string& copy) const;
  bool ReadMini(std::uint32_t start, std::uint64_t size, std::string& copy) const;
  bool ReadDirectory(std::uint32_t start);

  std::string_view m_bytes;
  std::size_t m_sectorSize = 512;
  std::size_t m_sectorCount = 0;  // sectors (whole or partial) after the header
  bool m_version4 = false;
  std::vector<std::uint32_t> m_fat;
  std::uint32_t m_miniCutoff = 4096;
  std::uint32_t m_firstMiniFat = 0;
  std::uint32_t m_miniFatSectors = 0;
  std::vector<Entry> m_rootChildren;
  Entry m_root;
};

}  // namespace sheet
