#include "GifBlockReader.h"

namespace {

constexpr std::size_t kHeaderSize = 13;

// Colour table bytes for a packed byte whose bit 7 says a table follows.
std::size_t ColourTableSize(unsigned packed) { return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0; }

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

bool CGifBlockReader::Open(std::span<const std::uint8_t> data) {
  m_data = data;
  m_offset = 0;
  m_tableSize = 0;
  m_screenWidth = m_screenHeight = 0;
  if (!Has(0, 3) || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return false;
  // A header cut short still counts as a GIF; its walk finds no frame.
  if (Has(0, kHeaderSize)) {
    m_screenWidth = static_cast<int>(Word(6));
    m_screenHeight = static_cast<int>(Word(8));
    m_tableSize = ColourTableSize(Byte(10));
  }
  m_offset = FirstBlock();
  return true;
}

GifBlockKind CGifBlockReader::KindAt(std::size_t at) const {
  if (!Has(at, 1)) return GifBlockKind::Unrecognised;
  switch (Byte(at)) {
    case 0x2C: return GifBlockKind::Image;
    case 0x3B: return GifBlockKind::Trailer;
    case 0x21: break;
    default: return GifBlockKind::Unrecognised;
  }
  if (!Has(at, 2)) return GifBlockKind::Unrecognised;
  switch (Byte(at + 1)) {
    case 0xFF: return GifBlockKind::ApplicationExtension;
    case 0xFE: return GifBlockKind::CommentExtension;
    case 0xF9: return GifBlockKind::GraphicControlExtension;
    case 0x01: return GifBlockKind::PlainTextExtension;
    default: return GifBlockKind::Unrecognised;
  }
}

std::optional<std::size_t> CGifBlockReader::SubBlocksLength(std::size_t at) const {
  std::size_t length = 0;
  for (;;) {
    if (!Has(at, length + 1)) return std::nullopt;
    const std::size_t size = Byte(at + length);
    length += 1 + size;
    if (size == 0) return length;
  }
}

std::optional<std::size_t> CGifBlockReader::BlockLength(std::size_t at) const {
  std::size_t fixed = 0;
  bool chained = true;
  switch (KindAt(at)) {
    case GifBlockKind::Unrecognised: return std::nullopt;
    case GifBlockKind::ApplicationExtension: fixed = 14; break;
    case GifBlockKind::CommentExtension: fixed = 2; break;
    case GifBlockKind::GraphicControlExtension: fixed = 8, chained = false; break;
    case GifBlockKind::PlainTextExtension: fixed = 15; break;
    case GifBlockKind::Trailer: fixed = 1, chained = false; break;
    case GifBlockKind::Image:
      // Descriptor, local colour table, then the LZW code size byte.
      if (!Has(at, 10)) return std::nullopt;
      fixed = 11 + ColourTableSize(Byte(at + 9));
      break;
  }
  if (!Has(at, fixed)) return std::nullopt;
  if (!chained) return fixed;
  const std::optional<std::size_t> chain = SubBlocksLength(at + fixed);
  if (!chain) return std::nullopt;
  return fixed + *chain;
}

bool CGifBlockReader::SkipBlock() {
  const std::optional<std::size_t> length = BlockLength(m_offset);
  if (!length) return false;
  m_offset += *length;
  return true;
}

std::optional<CGifBlockReader::FrameWalk> CGifBlockReader::WalkFrame() {
  const auto isFrameStart = [](GifBlockKind kind) {
    return kind == GifBlockKind::GraphicControlExtension || kind == GifBlockKind::Image ||
           kind == GifBlockKind::PlainTextExtension || kind == GifBlockKind::Trailer ||
           kind == GifBlockKind::Unrecognised;
  };
  const auto isPicture = [](GifBlockKind kind) {
    return kind == GifBlockKind::Image || kind == GifBlockKind::PlainTextExtension;
  };
  const auto isEnd = [](GifBlockKind kind) {
    return kind == GifBlockKind::Trailer || kind == GifBlockKind::Unrecognised;
  };
  const std::size_t start = m_offset;
  const auto fail = [&] {
    m_offset = start;
    return std::nullopt;
  };
  while (!isFrameStart(KindAt(m_offset))) {
    if (!SkipBlock()) return fail();
  }
  if (isEnd(KindAt(m_offset))) return fail();
  FrameWalk walk;
  walk.begin = m_offset;
  if (KindAt(m_offset) == GifBlockKind::GraphicControlExtension) {
    walk.control = m_offset;
    if (!SkipBlock()) return fail();
    while (!isPicture(KindAt(m_offset))) {
      if (isEnd(KindAt(m_offset)) || !SkipBlock()) return fail();
    }
  }
  walk.image = m_offset;
  if (!SkipBlock()) return fail();
  walk.end = m_offset;
  return walk;
}

bool CGifBlockReader::SkipFrame() { return WalkFrame().has_value(); }

int CGifBlockReader::CountFrames() {
  Rewind();
  int frames = 0;
  while (SkipFrame()) ++frames;
  return frames;
}

std::optional<GifFrameBytes> CGifBlockReader::ExtractFrame() {
  const std::size_t header = FirstBlock();
  if (!Has(0, header)) return std::nullopt;
  const std::optional<FrameWalk> walk = WalkFrame();
  if (!walk) return std::nullopt;

  GifFrameBytes frame;
  if (walk->control) {
    // The walk has read the whole fixed-length block.
    frame.disposal = (Byte(*walk->control + 3) >> 2) & 7;
    frame.delay = static_cast<int>(Word(*walk->control + 4));
  }
  const bool image = KindAt(walk->image) == GifBlockKind::Image;
  if (image) {
    frame.left = static_cast<int>(Word(walk->image + 1));
    frame.top = static_cast<int>(Word(walk->image + 3));
    frame.width = static_cast<int>(Word(walk->image + 5));
    frame.height = static_cast<int>(Word(walk->image + 7));
  }
  frame.gif.reserve(header + (walk->end - walk->begin) + 1);
  frame.gif.assign(m_data.begin(), m_data.begin() + static_cast<long>(header));
  frame.gif.insert(frame.gif.end(), m_data.begin() + static_cast<long>(walk->begin),
                   m_data.begin() + static_cast<long>(walk->end));
  frame.gif.push_back(0x3B);
  if (image) {
    PutWord(frame.gif, 6, static_cast<unsigned>(frame.width));
    PutWord(frame.gif, 8, static_cast<unsigned>(frame.height));
    const std::size_t descriptor = header + (walk->image - walk->begin);
    PutWord(frame.gif, descriptor + 1, 0);
    PutWord(frame.gif, descriptor + 3, 0);
  }
  return frame;
}
