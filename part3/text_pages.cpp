#include "part3/text_pages.h"

#include <algorithm>

namespace tidemark::part3 {
namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kCharacterPitch = 18;
constexpr int kLinePitch = 16;
constexpr int kRestingSize = 16;
constexpr int kLargestSize = 35;
// A character's size runs up to kLargestSize and back down to kVanishedAt - kLargestSize.
constexpr int kVanishedAt = 70;

bool EndsLine(std::uint8_t b) {
  return b == kLineEnd || b == kPageEnd || b == kTextEnd;
}

std::size_t LineLength(std::span<const std::uint8_t> text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && !EndsLine(text[at + n])) ++n;
  return n;
}

// Walks the page at `page` character by character, as laid out on screen, with the
// countdown starting at `countdown` and dropping by one per character (spaces included,
// empty lines not). `visit`(character, x, y, k) returns false to end the walk.
template <typename Visit>
void WalkPage(std::span<const std::uint8_t> text, std::size_t page, int countdown, Visit visit) {
  int lineEnds = 0;
  for (std::size_t at = page; at < text.size() && text[at] != kPageEnd && text[at] != kTextEnd;
       ++at) {
    if (text[at] == kLineEnd) ++lineEnds;
  }
  int y = (179 - 17 * lineEnds) >> 1;
  int k = countdown;
  std::size_t at = page;
  while (at < text.size()) {
    const std::size_t n = LineLength(text, at);
    int x = ((307 - kCharacterPitch * static_cast<int>(n)) >> 1) + 31;
    for (std::size_t i = 0; i < n; ++i) {
      if (!visit(text[at + i], x, y, k)) return;
      x += kCharacterPitch;
      --k;
    }
    at += n;
    if (at >= text.size() || text[at] != kLineEnd) return;
    y += kLinePitch;
    ++at;
  }
}

}  // namespace

std::int32_t PageTime(std::span<const std::uint8_t> text, std::size_t page) {
  return std::max(64 * static_cast<std::int32_t>(LineLength(text, page)), 200);
}

std::int32_t VanishTicks(std::span<const std::uint8_t> text, std::size_t page) {
  // Nothing is drawn once every non-space character's countdown has reached
  // kVanishedAt - kRestingSize; t = (3 E) >> 2 gets there first at E = ceil(4 t / 3).
  int last = -1;
  WalkPage(text, page, 0, [&](std::uint8_t c, int, int, int k) {
    if (c != ' ') last = -k;
    return true;
  });
  if (last < 0) return 0;
  const std::int32_t t = kVanishedAt - kRestingSize + last;
  return (4 * t + 2) / 3;
}

std::size_t PageAfter(std::span<const std::uint8_t> text, std::size_t page) {
  std::size_t at = page;
  while (at < text.size() && text[at] != kPageEnd && text[at] != kTextEnd) ++at;
  if (at >= text.size() || text[at] == kTextEnd) return 0;
  return at + 1;
}

TextPass FirstTextPass(std::span<const std::uint8_t> text) {
  // Tick 0 leaves PageStart at 0, "not yet set", so the first page starts at tick 1. A
  // page starting at s turns to vanishing once more than its PageTime has passed, and the
  // next page starts on the tick at which nothing of it is drawn any more.
  std::uint32_t start = 1;
  std::size_t page = 0;
  do {
    start += static_cast<std::uint32_t>(PageTime(text, page) + 1 + VanishTicks(text, page));
    page = PageAfter(text, page);
  } while (page != 0);
  return {start, start + static_cast<std::uint32_t>(PageTime(text, 0) + 1)};
}

void TextPages::NextPage(std::uint32_t tick) {
  PageCursor = PageAfter(text_, PageCursor);
  PagePhase = 0;
  PageStart = tick;
}

bool TextPages::DrawTextPage(std::uint32_t tick, Frame frame) {
  if (PageStart == 0) PageStart = tick;
  auto elapsed = static_cast<std::int32_t>(tick - PageStart);
  if (elapsed > PageTime(text_, PageCursor)) {
    PageStart = tick;
    elapsed = 0;
    PagePhase = static_cast<std::uint8_t>(PagePhase + 1);
  }
  const bool vanishing = PagePhase == 1;
  bool drawn = false;
  WalkPage(text_, PageCursor, (3 * elapsed) >> 2, [&](std::uint8_t c, int x, int y, int k) {
    int size;
    if (vanishing) {
      const int u = std::max(k, 0) + kRestingSize;
      size = u <= kLargestSize ? u : kVanishedAt - u;
    } else {
      if (k <= 0) return false;  // this and every later character not shown yet
      size = k <= kLargestSize ? k : std::max(kVanishedAt - k, kRestingSize);
    }
    if (size > 0 && c != ' ') {
      DrawGlyph(frame, c, x, y, size);
      drawn = true;
    }
    return true;
  });
  if (!vanishing || drawn) return false;
  NextPage(tick);
  return true;
}

int TextPages::Code(std::uint8_t character) {
  return character < kFirstCode || character > kLastCode ? kFirstCode : character;
}

const std::uint8_t* TextPages::Glyph(int code) const {
  const std::size_t at = static_cast<std::size_t>(code - kFirstCode) * 2;
  std::size_t offset = font_[at] | (std::size_t{font_[at + 1]} << 8);
  // An offset past the block would be a broken font; the first glyph stands in.
  if (offset + kGlyphBytes > font_.size()) offset = kGlyphOffsetBytes;
  return font_.data() + offset;
}

const std::uint8_t* TextPages::Scaled(int code, int size) const {
  if (scaled_.empty()) scaled_.resize((kLastCode - kFirstCode + 1) * kLargestSize);
  std::vector<std::uint8_t>& image =
      scaled_[static_cast<std::size_t>((code - kFirstCode) * kLargestSize + size - 1)];
  if (!image.empty()) return image.data();
  const std::uint8_t* glyph = Glyph(code);
  const int w = size + 2;
  const int h = size;
  // 8.8 steps through the glyph; size 16 steps by exactly one pixel both ways.
  const int xStep = (kGlyphWidth << 8) / w;
  const int yStep = (kGlyphHeight << 8) / h;
  image.resize(static_cast<std::size_t>(w * h));
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* row = glyph + ((j * yStep) >> 8) * kGlyphWidth;
    for (int i = 0; i < w; ++i) image[static_cast<std::size_t>(j * w + i)] = row[(i * xStep) >> 8];
  }
  return image.data();
}

void TextPages::DrawGlyph(Frame frame, std::uint8_t character, int cx, int cy, int size) const {
  if (size < 1 || size > kLargestSize) return;  // no size the pages use
  const int code = Code(character);
  // Size 16 is the glyph as it stands.
  const std::uint8_t* image = size == kRestingSize ? Glyph(code) : Scaled(code, size);
  const int w = size + 2;
  const int h = size;
  const int left = cx - (w >> 1);
  const int top = cy - (h >> 1);
  // Only the part on the 320 x 200 frame.
  const int iBegin = std::max(0, -left);
  const int iEnd = std::min(w, kFrameWidth - left);
  const int jBegin = std::max(0, -top);
  const int jEnd = std::min(h, kFrameHeight - top);
  if (iBegin >= iEnd || jBegin >= jEnd) return;
  kernels_->maskedCopy(frame.data() + (top + jBegin) * kFrameWidth + left + iBegin,
                       image + jBegin * w + iBegin, w, iEnd - iBegin, jEnd - jBegin);
}

}  // namespace tidemark::part3
