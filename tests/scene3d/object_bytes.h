// Object descriptions written field by field, for the loader's tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tidemark::scene3d::testing {

// Written as ten bytes: three 16-bit coordinates, then one byte for each other field. The defaults
// suit the loader's own offsets and scale: y 240 comes out as 0, and scale 30 keeps outline
// distances as they are.
struct RingSpec {
  int x = 0, y = 240, z = 0;
  int a = 0, b = 0, outline = 1, scale = 30;
};

// Pairs hold point numbers counted from 1. In a cap both numbers belong to the same ring; in a
// join the first belongs to one ring's outline and the second to the next ring's.
struct StripSpec {
  int slot;
  std::vector<std::pair<int, int>> pairs;
};

struct SectionSpec {
  std::vector<RingSpec> rings;
  int closed = 0;
  std::vector<StripSpec> strips;
};

// Rings refer to an outline by `number`, not by its position in the list. Each coordinate is
// written as one byte, which the loader reads as signed.
struct OutlineSpec {
  int number;
  std::vector<std::pair<int, int>> points;
};

// Nothing here is checked, so a test can describe an object that the loader must refuse.
struct ObjectSpec {
  std::vector<SectionSpec> sections;
  std::vector<OutlineSpec> outlines;
  std::vector<int> colours;
  int sectionCount = -1;  // the count byte, when it should differ from sections.size()

  // Writes sections, then outlines, then colours, with counts cut to one byte. The box takes 1
  // byte for the section count, 37 for its section, 11 for the outlines and 1 for the colour: 50
  // in all.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> b;
    const auto u8 = [&](int v) { b.push_back(static_cast<std::uint8_t>(v)); };
    // Low byte first, in two's complement: -32,768 becomes 00 80.
    const auto s16 = [&](int v) {
      u8(v & 0xFF);
      u8((v >> 8) & 0xFF);
    };
    u8(sectionCount >= 0 ? sectionCount : static_cast<int>(sections.size()));
    for (const SectionSpec& s : sections) {
      u8(static_cast<int>(s.rings.size()));
      for (const RingSpec& r : s.rings) {
        s16(r.x);
        s16(r.y);
        s16(r.z);
        u8(r.a);
        u8(r.b);
        u8(r.outline);
        u8(r.scale);
      }
      u8(s.closed);
      u8(static_cast<int>(s.strips.size()));
      for (const StripSpec& l : s.strips) {
        u8(0);
        u8(l.slot);
        u8(static_cast<int>(l.pairs.size()));
        for (const auto& [p, q] : l.pairs) {
          u8(p);
          u8(q);
        }
      }
    }
    u8(static_cast<int>(outlines.size()));
    for (const OutlineSpec& o : outlines) {
      u8(o.number);
      u8(static_cast<int>(o.points.size()));
      for (const auto& [x, y] : o.points) {
        u8(x);
        u8(y);
      }
    }
    // No count goes before the colours; the reader has to know from the section count how many to
    // expect.
    for (const int c : colours) u8(c);
    return b;
  }
};

// A box: one open section of two rings of a 4-point outline, caps in slots 0 and 2.
// Angle a = 64 (a quarter turn) lays the outline in the x-z plane; the rings are 10 apart
// in y.
inline ObjectSpec Box() {
  ObjectSpec o;
  SectionSpec s;
  s.rings = {RingSpec{0, 240, 0, 64, 0, 1, 30}, RingSpec{0, 250, 0, 64, 0, 1, 30}};
  // Each cap zigzags across the square, 1, 2, 4, 3 for the first; the second swaps each pair and
  // so winds the other way. Slot 1 has no list, yet the loader still joins the two rings, point to
  // point.
  s.strips = {{0, {{1, 2}, {4, 3}}}, {2, {{2, 1}, {3, 4}}}};
  o.sections = {s};
  o.outlines = {{1, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}}};
  o.colours = {7};
  return o;
}

}  // namespace tidemark::scene3d::testing
