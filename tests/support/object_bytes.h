// Object descriptions written field by field, for the loader's tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tidemark::scene3d::testing {

// Turns plain structs into loader input. A test fills an ObjectSpec, or starts from Box(), and
// Bytes() flattens it in file order: sections, then outlines, then colours. Values are not checked
// on the way, so a spec can hold what the loader must refuse. BadObjects() relies on that: it
// spoils copies of Box() or supplies raw bytes, and pairs each result with the message expected
// from the loader.
struct RingSpec {
  // Coordinates take two bytes each and the four values below take one, so a ring fills 10 bytes.
  int x = 0, y = 240, z = 0;
  int a = 0, b = 0, outline = 1, scale = 30;
};

struct StripSpec {
  int slot;
  std::vector<std::pair<int, int>> pairs;
};

struct SectionSpec {
  std::vector<RingSpec> rings;
  int closed = 0;
  std::vector<StripSpec> strips;
};

struct OutlineSpec {
  int number;
  std::vector<std::pair<int, int>> points;
};

struct ObjectSpec {
  std::vector<SectionSpec> sections;
  std::vector<OutlineSpec> outlines;
  std::vector<int> colours;
  int sectionCount = -1;  // the count byte, when it should differ from sections.size()

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> b;
    // Keeps the low 8 bits: 200 is stored as 0xC8, which is -56 when read as signed. A list of 256
    // entries would get a count byte of 0.
    const auto u8 = [&](int v) { b.push_back(static_cast<std::uint8_t>(v)); };
    // Low byte first: 240 becomes F0 00, and -32,768 becomes 00 80.
    const auto s16 = [&](int v) {
      u8(v & 0xFF);
      u8((v >> 8) & 0xFF);
    };
    // Only a negative override falls back to the real size, because 0 must itself be writable for
    // the "no sections" case.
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
        // Every strip list starts with a zero byte, which makes its header three bytes long.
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
    // No count goes in front of the colours, so the reader must know how many to expect. Box() has
    // one for its one section.
    for (const int c : colours) u8(c);
    return b;
  }
};

// A box: one open section of two rings of a 4-point outline, caps in slots 0 and 2.
// Angle a = 64 (a quarter turn) lays the outline in the x-z plane; the rings are 10 apart
// in y.
inline ObjectSpec Box() {
  // Comes to 50 bytes: section count 1, ring count 1, rings 20, closed and strip count 2, strips
  // 14, outline count 1, outline 10, colour 1. Dropping the colour leaves the 49 bytes that the
  // "no colours" case expects.
  ObjectSpec o;
  SectionSpec s;
  s.rings = {RingSpec{0, 240, 0, 64, 0, 1, 30}, RingSpec{0, 250, 0, 64, 0, 1, 30}};
  // Point indices count from 1, so 1 to 4 are valid for this outline, and the cases below use 0
  // and 5 as bad ones.
  s.strips = {{0, {{1, 2}, {4, 3}}}, {2, {{2, 1}, {3, 4}}}};
  o.sections = {s};
  o.outlines = {{1, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}}};
  o.colours = {7};
  return o;
}

struct BadObject {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* problem;  // what the loader says
};

// One description for each limit the loader enforces.
inline std::vector<BadObject> BadObjects() {
  // Each change gets a fresh Box(), so one case cannot leak into the next.
  const auto with = [](auto change) {
    ObjectSpec o = Box();
    change(o);
    return o.Bytes();
  };
  // 127 rings of 20 points make 2,540 points, above the 2,048 face limit but below the 4,096
  // vertex limit.
  ObjectSpec manyFaces = Box();
  manyFaces.sections[0].rings.assign(127, RingSpec{});
  manyFaces.sections[0].closed = 1;
  manyFaces.outlines[0].points.resize(20, {1, 1});
  // 127 rings of 40 points make 5,080, above both limits, so this case also fixes which of the two
  // is reported.
  ObjectSpec manyVertices = manyFaces;
  manyVertices.outlines[0].points.resize(40, {1, 1});
  ObjectSpec longEdges = Box();
  longEdges.outlines[0].points = {{-128, -128}, {127, -128}, {127, 127}, {-128, 127}};
  longEdges.sections[0].rings[0].scale = longEdges.sections[0].rings[1].scale = 255;
  // The "128 rings" case is just two bytes, so the count must be refused before a ring is read, or
  // the message would be about a short file.
  return {
      {"empty", {}, "ends after 0 bytes, inside the section count"},
      {"no sections", with([](ObjectSpec& o) { o.sectionCount = 0; }), "has 0 sections (1 to 5)"},
      {"six sections", with([](ObjectSpec& o) { o.sectionCount = 6; }), "has 6 sections (1 to 5)"},
      {"128 rings", {1, 128}, "section 1 has 128 rings (at most 127)"},
      {"outline 0", with([](ObjectSpec& o) { o.sections[0].rings[1].outline = 0; }),
       "ring 2 of section 1 names outline 0 (1 to 127)"},
      {"negative outline", with([](ObjectSpec& o) { o.sections[0].rings[0].outline = 200; }),
       "ring 1 of section 1 names outline -56 (1 to 127)"},
      {"undefined outline", with([](ObjectSpec& o) { o.sections[0].rings[1].outline = 9; }),
       "ring 2 of section 1 names outline 9, which the file does not define"},
      {"slot 128", with([](ObjectSpec& o) { o.sections[0].strips[1].slot = 128; }),
       "strip list 2 of section 1 has slot 128 (0 to 127)"},
      {"cap index 0", with([](ObjectSpec& o) { o.sections[0].strips[0].pairs[1].first = 0; }),
       "strip slot 0 of section 1 names points 0 and 3 of outlines with 4 and 4 points"},
      {"cap index past the outline",
       with([](ObjectSpec& o) { o.sections[0].strips[1].pairs[0].second = 5; }),
       "strip slot 2 of section 1 names points 2 and 5 of outlines with 4 and 4 points"},
      {"join index past the outline", with([](ObjectSpec& o) {
         // Ring 2 now has a 3-point outline while ring 1 keeps 4 points, so the pair 4, 4 fits the
         // first and overruns the second.
         o.sections[0].rings[1].outline = 2;
         o.outlines.push_back({2, {{0, 0}, {9, 0}, {9, 9}}});
         o.sections[0].strips = {{1, {{1, 1}, {4, 4}}}};
       }),
       "strip slot 1 of section 1 names points 4 and 4 of outlines with 4 and 3 points"},
      {"outline of no points", with([](ObjectSpec& o) { o.outlines[0].points.clear(); }),
       "outline record 1 is outline 1 with 0 points (outlines 1 to 127, 1 to 255 points)"},
      {"outline 128", with([](ObjectSpec& o) { o.outlines[0].number = 128; }),
       "outline record 1 is outline 128 with 4 points (outlines 1 to 127, 1 to 255 points)"},
      {"no colours", with([](ObjectSpec& o) { o.colours.clear(); }),
       "ends after 49 bytes, inside the section colours"},
      {"long edges", longEdges.Bytes(), "face 1 has edges too long for its normal in 16 bits"},
      {"coordinate wrap", with([](ObjectSpec& o) { o.sections[0].rings[0].y = -32'768; }),
       "ring 1 of section 1 places a point outside the 16-bit coordinate range"},
      {"2,049 faces and more", manyFaces.Bytes(), "has more than 2,048 faces"},
      {"4,097 vertices and more", manyVertices.Bytes(), "has more than 4,096 vertices"},
      {"65,536 bytes", std::vector<std::uint8_t>(65'536, 1),
       "is 65536 bytes long (at most 65,535)"},
  };
}

}  // namespace tidemark::scene3d::testing
