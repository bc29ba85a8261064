#include "scene3d/rasteriser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "forms/x86.h"
#include "scene3d/round_span_fill.h"

namespace tidemark::scene3d {
namespace {

constexpr std::uint32_t kRowStep = 320u << 16;

// Both 8.8 texture coordinates of a row in one word: U in bits 0-15, V in bits 32-47, so
// one addition steps both. U's carries pile up in bits 16-31, which the at most 323
// steps of a row cannot fill, and never reach V.
using Cursor = std::uint64_t;
// The integer parts, V >> 8 and U >> 8 (the chunked fill's; unused where it is not built).
[[maybe_unused]] constexpr Cursor kTexelBits = 0xFF00'0000'FF00;

Cursor TextureCursor(std::uint16_t u, std::uint16_t v) {
  return (Cursor{v} << 32) | u;
}
// From the left edge's 16.16 values: bits 8 to 23 of each.
Cursor TextureCursor(std::int32_t uL, std::int32_t vL) {
  return TextureCursor(static_cast<std::uint16_t>(static_cast<std::uint32_t>(uL) >> 8),
                       static_cast<std::uint16_t>(static_cast<std::uint32_t>(vL) >> 8));
}

// The light map, and the levels of the face's colour: in the ShadeTable itself (entry
// level * 256) and as a compact column (entry level).
struct SpanTables {
  const std::uint8_t* texture;
  const std::uint8_t* shade;
  const std::uint8_t* column;
  std::uint8_t TablePixel(std::uint32_t texelOffset) const {
    return shade[texture[texelOffset] * 256u];
  }
  std::uint8_t ColumnPixel(std::uint32_t texelOffset) const { return column[texture[texelOffset]]; }
};

using SpanFiller = void (*)(std::uint8_t* out, std::uint32_t count, Cursor c, Cursor step,
                            const SpanTables& tables);

// One pixel at a time: the plain loop, and the reference the chunked one is tested against.
void FillPixelByPixel(std::uint8_t* out, std::uint32_t count, Cursor c, Cursor step,
                      const SpanTables& tables) {
  for (std::uint8_t* const end = out + count; out != end; ++out) {
    const auto offset = static_cast<std::uint32_t>(((c >> 32) & 0xFF00u) | ((c >> 8) & 0xFFu));
    *out = tables.TablePixel(offset);
    c += step;
  }
}

#if TIDEMARK_FORMS_X86
static_assert(std::endian::native == std::endian::little);  // a word's first byte is its lowest

// The same pixels four to a word, each word stored whole, one bit extraction forming
// each texel offset: the loop's trip count changes four times less often from row to row
// (eight to a word do more work past the ends of the short rows than they save). The last
// word of a row is merged under a mask, so the bytes after the row keep their values (the
// FrameBuffer's 1,536 spare bytes cover a word past the visible frame).
TIDEMARK_AVX2 inline void FillChunked(std::uint8_t* out, std::uint32_t count, Cursor c, Cursor step,
                                      const SpanTables& tables) {
  for (;;) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      const auto offset = static_cast<std::uint32_t>(_pext_u64(c, kTexelBits));
      word |= std::uint32_t{tables.ColumnPixel(offset)} << (8 * i);
      c += step;
    }
    if (count < 4) {
      const std::uint32_t mask = (std::uint32_t{1} << (8 * count)) - 1;
      std::uint32_t have;
      std::memcpy(&have, out, 4);
      have = (have & ~mask) | (word & mask);
      std::memcpy(out, &have, 4);
      return;
    }
    std::memcpy(out, &word, 4);
    count -= 4;
    if (count == 0) return;
    out += 4;
  }
}
#endif

struct Corner {
  std::int32_t k;  // x << 16 | y, both their low 16 bits
  std::int16_t x, y;
  std::int32_t u, v;
};

Corner Pack(const MeshVertex& m) {
  const auto x = static_cast<std::int16_t>(m.screenX);
  const auto y = static_cast<std::int16_t>(m.screenY);
  const auto k =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) << 16) |
                                static_cast<std::uint16_t>(y));
  return {k, x, y, m.u, m.v};
}

// The edges and texture state shared by the two halves of one triangle.
struct Spans {
  const RasterTarget& target;
  std::uint32_t left = 0, right = 0;  // frame offset << 16 | fraction
  std::int32_t leftSlope = 0, rightSlope = 0;
  std::int32_t duLeft = 0, dvLeft = 0;
  std::uint16_t duDx = 0, dvDx = 0;
  std::int32_t u = 0, v = 0;             // texture at the left edge, integer, between the halves
  const std::uint8_t* column = nullptr;  // for the chunked and round fills
  const raster::RoundLightMap* round = nullptr;  // for the round one

  // The row loop is compiled once per filler, each for what its filler needs, so each
  // inlines its filler.
  void Rows(int n) {
#if TIDEMARK_FORMS_X86
    if (round) {
      RowsRound(n);
    } else if (target.fill != SpanFill::kPixelByPixel) {
      RowsChunked(n);
    } else {
      RowLoop<FillPixelByPixel>(n);
    }
#else
    RowLoop<FillPixelByPixel>(n);
#endif
  }
#if TIDEMARK_FORMS_X86
  TIDEMARK_AVX2 void RowsChunked(int n) {
    RowLoop<FillChunked>(n);
  }
#endif

  // The two edges and the texture at the left one, stepped a row at a time in locals,
  // which the frame's stores cannot touch.
  struct Walk {
    std::uint32_t l, r;
    std::int32_t uL, vL;
    const Spans* s;
    std::uint32_t xl() const { return l >> 16; }
    std::uint32_t xr() const { return r >> 16; }
    std::uint32_t count() const { return xl() < xr() ? xr() - xl() : 0; }
    Cursor cursor() const { return TextureCursor(uL, vL); }
    void Step() {
      l += static_cast<std::uint32_t>(s->leftSlope) + kRowStep;
      r += static_cast<std::uint32_t>(s->rightSlope) + kRowStep;
      uL = static_cast<std::int32_t>(static_cast<std::uint32_t>(uL) +
                                     static_cast<std::uint32_t>(s->duLeft));
      vL = static_cast<std::int32_t>(static_cast<std::uint32_t>(vL) +
                                     static_cast<std::uint32_t>(s->dvLeft));
    }
  };
  Walk Start() const {
    return {left, right, u * 65536, v * 65536, this};
  }
  void Finish(const Walk& w) {
    left = w.l;
    right = w.r;
    u = w.uL >> 16;
    v = w.vL >> 16;
  }

  template <SpanFiller fill>
  __attribute__((always_inline)) void RowLoop(int n) {
    Walk w = Start();
    const SpanTables tables{target.texture, target.shade + target.colour, column};
    for (int row = 0; row < n; ++row) {
      if (w.xl() < w.xr()) {
        fill(target.frame + w.xl(), w.xr() - w.xl(), w.cursor(), TextureCursor(duDx, dvDx), tables);
      }
      w.Step();
    }
    Finish(w);
  }

#if TIDEMARK_FORMS_X86
  // Eight rows to a 64-lane pass where each has at most 8 pixels, else four where each has
  // at most 16, else two where each has at most 32, else one at a time, 64 pixels a pass.
  // The rows of a triangle share no pixel, so the order of their stores does not matter.
  TIDEMARK_AVX512 void RowsRound(int n) {
    Walk w = Start();
    RoundRowTables tables{duDx, dvDx, *round, {}, PassStepsOf(duDx, dvDx, duLeft, dvLeft)};
    CountPixels(*round, column, tables.pixels);
    int done = 0;
    while (done < n) {
      if (done + 8 <= n && Together<8>(w, tables)) {
        done += 8;
      } else if (done + 4 <= n && Together<4>(w, tables)) {
        done += 4;
      } else if (done + 2 <= n && Together<2>(w, tables)) {
        done += 2;
      } else {
        if (w.count() != 0) FillRoundRow(target.frame + w.xl(), w.count(), U(w), V(w), tables);
        w.Step();
        ++done;
      }
    }
    Finish(w);
  }
  // Fills the next `rows` rows in one pass and steps past them, if each has at most
  // 64 / rows pixels.
  template <int rows>
  TIDEMARK_AVX512 bool Together(Walk& w, const RoundRowTables& tables) {
    Walk at = w;
    std::uint8_t* out[rows];
    std::uint32_t count[rows];
    for (int i = 0; i < rows; ++i) {
      count[i] = at.count();
      if (count[i] > 64 / rows) return false;
      out[i] = target.frame + at.xl();
      at.Step();
    }
    FillRoundRows<rows>(out, count, w.uL, w.vL, tables);
    w = at;
    return true;
  }
  // The 8.8 texture coordinates at a walk's left edge.
  static std::uint16_t U(const Walk& w) {
    return static_cast<std::uint16_t>(w.cursor());
  }
  static std::uint16_t V(const Walk& w) {
    return static_cast<std::uint16_t>(w.cursor() >> 32);
  }
#endif
};

// The texture step across a row, 8.8, from the differences at B's height.
std::uint16_t RowStep(const raster::DivisionTable& div, std::int32_t a, std::int32_t b,
                      std::int32_t c, int dyAC, int dyAB, std::int32_t w) {
  const auto e = static_cast<std::int16_t>((div.Mid(a - c, dyAC) * dyAB) >> 8);
  const auto delta = static_cast<std::int16_t>(e - a + b);
  // delta * 65536 fits in 32 bits; only w = -1 could overflow the quotient, and any
  // quotient by -1 or 1 has 0 in its low 16 bits.
  if (w == -1) return 0;
  return static_cast<std::uint16_t>((delta * 65536) / w);
}

}  // namespace

void RecentShadeColumns::Build(const std::uint8_t* shade, std::uint8_t colour, Column& column) {
  for (std::size_t level = 0; level < column.size(); ++level)
    column[level] = shade[level * 256 + colour];
}

const std::uint8_t* RecentShadeColumns::For(const std::uint8_t* shade, std::uint8_t colour) {
  if (shade != shade_) {
    colours_.fill(-1);
    shade_ = shade;
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (colours_[i] == colour) return columns_[i].data();
  }
  const std::size_t slot = next_;
  next_ = (next_ + 1) % kSlots;
  colours_[slot] = colour;
  Build(shade, colour, columns_[slot]);
  return columns_[slot].data();
}

void DrawTriangle(const RasterTarget& target, const MeshVertex& v0, const MeshVertex& v1,
                  const MeshVertex& v2) {
  Corner a = Pack(v0), b = Pack(v1), c = Pack(v2);
  if (a.y >= b.y) std::swap(a, b);
  if (b.y >= c.y) std::swap(b, c);
  if (a.y >= b.y) std::swap(a, b);
  if (a.y == b.y && a.k >= b.k) std::swap(a, b);  // the left one of two top vertices first
  const int dyAB = b.y - a.y, dyAC = c.y - a.y, dyBC = c.y - b.y;
  if (dyAC == 0) return;
  const raster::DivisionTable& div = target.division;
  const std::int32_t sAB = div.Div(b.x - a.x, dyAB);
  const std::int32_t sAC = div.Div(c.x - a.x, dyAC);
  const std::int32_t sBC = div.Div(c.x - b.x, dyBC);
  std::int32_t w;
  if (sAB != sAC && dyAB != 0) {
    w = static_cast<std::int32_t>(((std::int64_t{sAB} - sAC) * dyAB) >> 8);
  } else {
    w = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.k) -
                                  static_cast<std::uint32_t>(a.k)) >>
        8;
  }
  if (w == 0) return;

  Spans s{target};
  RecentShadeColumns::Column own;
  if (target.fill != SpanFill::kPixelByPixel) {
    if (target.columns) {
      s.column = target.columns->For(target.shade, target.colour);
    } else {
      RecentShadeColumns::Build(target.shade, target.colour, own);
      s.column = own.data();
    }
  }
  if (target.fill == SpanFill::kRound) s.round = target.round;
  if (sAB >= sAC) {  // the long edge AC is on the left
    s.duLeft = div.Div(c.u - a.u, dyAC);
    s.dvLeft = div.Div(c.v - a.v, dyAC);
  } else if (dyAB != 0) {
    s.duLeft = div.Div(b.u - a.u, dyAB);
    s.dvLeft = div.Div(b.v - a.v, dyAB);
  }
  s.duDx = RowStep(div, a.u, b.u, c.u, dyAC, dyAB, w);
  s.dvDx = RowStep(div, a.v, b.v, c.v, dyAC, dyAB, w);

  const std::uint32_t top = static_cast<std::uint32_t>(320 * a.y) << 16;
  s.u = a.u;
  s.v = a.v;
  s.left = static_cast<std::uint32_t>(a.k) + top;
  if (dyAB == 0) {
    s.right = static_cast<std::uint32_t>(b.k) + 0x7FFF + top;
  } else {
    s.right = static_cast<std::uint32_t>(a.k) + 0x7FFF + top;
    s.leftSlope = std::min(sAB, sAC);
    s.rightSlope = std::max(sAB, sAC);
    s.Rows(dyAB);
  }
  if (dyBC == 0) return;
  s.duLeft = div.Div(c.u - s.u, dyBC);
  s.dvLeft = div.Div(c.v - s.v, dyBC);
  s.leftSlope = std::max(sAC, sBC);
  s.rightSlope = std::min(sAC, sBC);
  s.Rows(dyBC);
}

}  // namespace tidemark::scene3d
