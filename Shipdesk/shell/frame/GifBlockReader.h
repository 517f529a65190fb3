#pragma once
// The animated picture's GIF block reader. It walks the blocks of a GIF held
// in memory and cuts it into single-frame GIFs, one per frame, that a picture
// decoder can read on their own. The bytes come from outside the program:
// every length is checked against the data before a byte is read, and a
// block that would run past the end ends the walk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class GifBlockKind {
  Unrecognised,
  ApplicationExtension,
  CommentExtension,
  GraphicControlExtension,
  PlainTextExtension,
  Image,
  Trailer,
};

// One frame cut out of an animated GIF.
struct GifFrameBytes {
  // Header, screen descriptor and global colour table of the whole GIF, then
  // the frame's blocks (from its graphic control extension, when it has one,
  // through its image), then the trailer. The screen is the frame's own
  // size and the image sits at 0, 0, so a decoder gives exactly the frame.
  std::vector<std::uint8_t> gif;
  int left = 0;
  int top = 0;
  int width = 0;  // 0 x 0 for a plain-text frame: only images carry a size
  int height = 0;
  int delay = -1;  // hundredths of a second; -1 when the frame has no graphic control extension
  unsigned disposal = 0;
};

class CGifBlockReader {
 public:
  // True when the data begins with "GIF" (the version bytes are not
  // examined); the screen size and the colour table size come from the
  // screen descriptor. The data must outlive the reader.
  bool Open(std::span<const std::uint8_t> data);

  int GetScreenWidth() const { return m_screenWidth; }
  int GetScreenHeight() const { return m_screenHeight; }
  std::size_t GetTableSize() const { return m_tableSize; }
  std::size_t GetOffset() const { return m_offset; }

  // Back to the first block after the global colour table.
  void Rewind() { m_offset = FirstBlock(); }
  // Frames from the first block up to the first that cannot be read.
  int CountFrames();

  GifBlockKind KindAt(std::size_t at) const;
  // Steps over the block at the read position; false (position unchanged)
  // when its kind is unrecognised or it would end beyond the data.
  bool SkipBlock();
  // Steps over the next frame: its graphic control extension, when it has
  // one, and its image or plain-text block. False at the trailer, at an
  // unrecognised or unreadable block, or when an image is missing after a
  // graphic control extension.
  bool SkipFrame();
  // Steps over the next frame like SkipFrame and cuts it out.
  std::optional<GifFrameBytes> ExtractFrame();

 private:
  std::size_t FirstBlock() const { return 13 + m_tableSize; }
  bool Has(std::size_t at, std::size_t count) const { return at <= m_data.size() && count <= m_data.size() - at; }
  unsigned Byte(std::size_t at) const { return m_data[at]; }
  unsigned Word(std::size_t at) const { return m_data[at] | (m_data[at + 1] << 8); }
  std::optional<std::size_t> BlockLength(std::size_t at) const;
  std::optional<std::size_t> SubBlocksLength(std::size_t at) const;
  // The walk of SkipFrame; on success the frame's first block and its
  // graphic control extension (when any) and image block positions.
  struct FrameWalk {
    std::size_t begin = 0;
    std::optional<std::size_t> control;
    std::size_t image = 0;
    std::size_t end = 0;
  };
  std::optional<FrameWalk> WalkFrame();

  std::span<const std::uint8_t> m_data;
  std::size_t m_offset = 0;
  std::size_t m_tableSize = 0;
  int m_screenWidth = 0;
  int m_screenHeight = 0;
};
