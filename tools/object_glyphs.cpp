#include "tools/object_glyphs.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <span>
#include <utility>

#include "scene3d/object_loader.h"
#include "video/sine_table.h"

namespace tidemark::tools {
namespace {

using Outline = std::vector<GlyphPoint>;
using Triangle = std::array<int, 3>;
using Bytes = std::vector<std::uint8_t>;

// Block letters drawn y up and counter-clockwise, inside -76..68. The camera ends up
// looking at the slabs from the other side, so Upright() mirrors them top to bottom (and
// reverses the order to stay counter-clockwise). Edge steps are multiples of powers of
// two, so WithPoints finds lattice midpoints.
const Outline kLetterV = {{-16, -60}, {16, -60}, {48, 68}, {24, 68},
                          {0, -28},   {-24, 68}, {-48, 68}};
const Outline kLetterL = {{-40, -60}, {44, -60}, {44, -32}, {-12, -32}, {-12, 64}, {-40, 64}};
// M is a little narrower than the others, so it keeps clear of the V beside it.
const Outline kLetterM = {{-52, -60}, {-32, -60}, {-32, 24}, {-6, -16}, {6, -16},
                          {32, 24},   {32, -60},  {52, -60}, {52, 64},  {32, 64},
                          {0, 14},    {-32, 64},  {-52, 64}};

Outline Upright(const Outline& letter) {
  Outline p;
  for (auto q = letter.rbegin(); q != letter.rend(); ++q) p.push_back({q->x, -q->y});
  return p;
}

struct Section {
  int outline;  // outline number
  std::uint8_t colour;
  int ring1[3], ring2[3];  // offsets x, y, z
};
// Section order and ring layout of the built-in object.
const Section kSections[] = {
    {2, 182, {568, 269, 0}, {568, 207, 0}},
    {1, 182, {260, 207, 0}, {259, 269, 0}},
    {3, 89, {0, 207, 1}, {0, 269, -1}},
};
constexpr std::uint8_t kAngleA = 192;
constexpr std::uint8_t kScale = 75;

long long Cross(const GlyphPoint& o, const GlyphPoint& a, const GlyphPoint& b) {
  return static_cast<long long>(a.x - o.x) * (b.y - o.y) -
         static_cast<long long>(a.y - o.y) * (b.x - o.x);
}

long long TwiceArea(const Outline& p) {
  long long sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const GlyphPoint& a = p[i];
    const GlyphPoint& b = p[(i + 1) % p.size()];
    sum += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
  }
  return sum;
}

// Splits edges until the outline has `points` points: the longest edge whose midpoint
// is a lattice point first, so the new points lie exactly on the letter's edges.
Outline WithPoints(Outline p, std::size_t points) {
  while (p.size() < points) {
    std::size_t best = p.size();
    long long bestLength = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const GlyphPoint& a = p[i];
      const GlyphPoint& b = p[(i + 1) % p.size()];
      const int dx = b.x - a.x, dy = b.y - a.y;
      const long long length = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
      if (dx % 2 == 0 && dy % 2 == 0 && length > bestLength) {
        best = i;
        bestLength = length;
      }
    }
    if (best == p.size()) throw std::logic_error("glyph outline cannot be split exactly");
    const GlyphPoint& a = p[best];
    const GlyphPoint& b = p[(best + 1) % p.size()];
    const GlyphPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    p.insert(p.begin() + static_cast<std::ptrdiff_t>(best) + 1, middle);
  }
  return p;
}

bool SegmentsTouch(const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c,
                   const GlyphPoint& d) {
  const auto sign = [](long long v) { return (v > 0) - (v < 0); };
  const int d1 = sign(Cross(a, b, c)), d2 = sign(Cross(a, b, d));
  const int d3 = sign(Cross(c, d, a)), d4 = sign(Cross(c, d, b));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  const auto on = [](const GlyphPoint& p, const GlyphPoint& q, const GlyphPoint& r) {
    return Cross(p, q, r) == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
           std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
  };
  return on(a, b, c) || on(a, b, d) || on(c, d, a) || on(c, d, b);
}

void CheckSimple(const Outline& p) {
  const std::size_t n = p.size();
  for (const GlyphPoint& q : p) {
    if (q.x < -76 || q.x > 68 || q.y < -76 || q.y > 68) {
      throw std::logic_error("glyph point outside -76..68");
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
      const GlyphPoint &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
      if (adjacent) {
        // Neighbours share one point; they must not fold back over each other.
        const GlyphPoint& shared = j == i + 1 ? b : a;
        const GlyphPoint& other1 = j == i + 1 ? a : b;
        const GlyphPoint& other2 = j == i + 1 ? d : c;
        if (Cross(shared, other1, other2) == 0 &&
            (other1.x - shared.x) * (other2.x - shared.x) +
                    (other1.y - shared.y) * (other2.y - shared.y) >
                0) {
          throw std::logic_error("glyph outline folds back");
        }
      } else if (SegmentsTouch(a, b, c, d)) {
        throw std::logic_error("glyph outline is not simple");
      }
    }
  }
  if (TwiceArea(p) <= 0) throw std::logic_error("glyph outline is not counter-clockwise");
}

// The largest product of one edge's x step and another edge's y step: what the loader's
// 16-bit face normal multiplies.
long long Spread(const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c) {
  const GlyphPoint e[3] = {{b.x - a.x, b.y - a.y}, {c.x - b.x, c.y - b.y}, {a.x - c.x, a.y - c.y}};
  long long worst = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i != j) worst = std::max(worst, std::llabs(static_cast<long long>(e[i].x) * e[j].y));
    }
  }
  return worst;
}

using Ladder = std::vector<std::pair<int, int>>;  // rungs: 0-based point numbers

// Whether (a, b, c), counter-clockwise, can be cut off the outline that is left, the
// points `from`, from + 1, ..., `to`: it turns left and no other point left lies in it or
// on its edges.
bool IsEar(const Outline& p, int a, int b, int c, int from, int to) {
  if (Cross(p[a], p[b], p[c]) <= 0) return false;
  const int n = static_cast<int>(p.size());
  for (int q = from;; q = (q + 1) % n) {
    if (q != a && q != b && q != c && Cross(p[a], p[b], p[q]) >= 0 &&
        Cross(p[b], p[c], p[q]) >= 0 && Cross(p[c], p[a], p[q]) >= 0) {
      return false;
    }
    if (q == to) return true;
  }
}

// A ladder up the glyph's strokes from the rung `start`-(start + 1): each step moves one
// end of the rung one point on along the outline, cutting off one triangle, the one with
// the smaller spread (the largest product of one edge's x step and another's y step, what
// the loader's 16-bit face normal multiplies). Empty when the strokes branch and the
// ladder gets stuck.
Ladder LadderFrom(const Outline& p, int start, long long& worst) {
  const int n = static_cast<int>(p.size());
  int a = start, b = (start + 1) % n;
  Ladder rungs = {{a, b}};
  worst = 0;
  while ((b + 1) % n != a) {
    const int na = (a + n - 1) % n, nb = (b + 1) % n;
    const bool canA = IsEar(p, na, a, b, b, a), canB = IsEar(p, b, nb, a, b, a);
    const long long spreadA = canA ? Spread(p[na], p[a], p[b]) : 0;
    const long long spreadB = canB ? Spread(p[b], p[nb], p[a]) : 0;
    if (!canA && !canB) return {};
    if (canA && (!canB || spreadA <= spreadB)) {
      a = na;
      worst = std::max(worst, spreadA);
    } else {
      b = nb;
      worst = std::max(worst, spreadB);
    }
    rungs.push_back({a, b});
  }
  return rungs;
}

// The ladder with the smallest worst spread over every starting rung.
Ladder CapLadder(const Outline& p) {
  Ladder best;
  long long bestWorst = 0;
  for (int start = 0; start < static_cast<int>(p.size()); ++start) {
    long long worst = 0;
    Ladder rungs = LadderFrom(p, start, worst);
    if (!rungs.empty() && (best.empty() || worst < bestWorst)) {
      best = std::move(rungs);
      bestWorst = worst;
    }
  }
  if (best.empty()) throw std::logic_error("no ladder climbs the glyph outline");
  return best;
}

// What the strip emitter makes of the rungs as pairs: one triangle a step (the other has
// two equal corners), each turned counter-clockwise.
std::vector<Triangle> LadderTriangles(const Ladder& rungs) {
  std::vector<Triangle> triangles;
  for (std::size_t i = 0; i + 1 < rungs.size(); ++i) {
    const auto [a0, b0] = rungs[i];
    const auto [a1, b1] = rungs[i + 1];
    // Emitted (a0, a1, b0) or (a0, b1, b0): both run clockwise round the outline.
    triangles.push_back(a0 != a1 ? Triangle{a1, a0, b0} : Triangle{b0, b1, a0});
  }
  return triangles;
}

// The rungs as 1-based strip pairs; `flip` swaps each pair, which turns every triangle.
std::vector<std::pair<int, int>> CapPairs(const Ladder& rungs, bool flip) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& [a, b] : rungs)
    pairs.push_back(flip ? std::pair{b + 1, a + 1} : std::pair{a + 1, b + 1});
  return pairs;
}

struct Writer {
  Bytes bytes;
  void U8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void S16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void Strip(int slot, const std::vector<std::pair<int, int>>& pairs) {
    if (pairs.size() > 255) throw std::logic_error("strip list longer than 255 pairs");
    U8(0);
    U8(slot);
    U8(static_cast<int>(pairs.size()));
    for (const auto& [a, b] : pairs) {
      U8(a);
      U8(b);
    }
  }
};

// How one section is wound: whether its outline is stored reversed, and each cap's order.
struct Winding {
  bool reverse = false, flipStart = false, flipEnd = false;
};

const Outline& Letter(int outline) {
  static const Outline v = Upright(kLetterV), l = Upright(kLetterL), m = Upright(kLetterM);
  return outline == 1 ? v : outline == 2 ? l : m;
}

std::size_t OutlinePoints(int outline) {
  return outline == 1 ? 33 : outline == 2 ? 35 : 39;
}

Outline Stored(int outline, bool reverse) {
  Outline p = WithPoints(Letter(outline), OutlinePoints(outline));
  if (reverse) std::reverse(p.begin(), p.end());
  return p;
}

Bytes Describe(std::span<const Section> sections, std::span<const Winding> windings) {
  Writer w;
  w.U8(static_cast<int>(sections.size()));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Section& sec = sections[s];
    w.U8(2);
    for (const int* ring : {sec.ring1, sec.ring2}) {
      w.S16(ring[0]);
      w.S16(ring[1]);
      w.S16(ring[2]);
      w.U8(kAngleA);
      w.U8(0);
      w.U8(sec.outline);
      w.U8(kScale);
    }
    w.U8(0);  // open: a cap at each end
    Ladder rungs = CapLadder(Stored(sec.outline, false));
    if (windings[s].reverse) {
      const int last = static_cast<int>(OutlinePoints(sec.outline)) - 1;
      for (auto& [a, b] : rungs) {
        a = last - a;
        b = last - b;
      }
    }
    const bool extra = sec.outline == 2;
    w.U8(extra ? 3 : 2);
    w.Strip(0, CapPairs(rungs, windings[s].flipStart));
    w.Strip(2, CapPairs(rungs, windings[s].flipEnd));
    // A slot the section does not use: the loader ignores it.
    if (extra) w.Strip(4, CapPairs(rungs, !windings[s].flipEnd));
  }
  std::vector<int> numbers;
  for (const Section& sec : sections) numbers.push_back(sec.outline);
  std::sort(numbers.begin(), numbers.end());
  w.U8(static_cast<int>(numbers.size()));
  for (const int number : numbers) {
    const auto s = std::find_if(sections.begin(), sections.end(),
                                [&](const Section& x) { return x.outline == number; });
    const Outline p =
        Stored(number, windings[static_cast<std::size_t>(s - sections.begin())].reverse);
    w.U8(number);
    w.U8(static_cast<int>(p.size()));
    for (const GlyphPoint& q : p) {
      w.U8(q.x & 0xFF);
      w.U8(q.y & 0xFF);
    }
  }
  for (const Section& sec : sections) w.U8(sec.colour);
  return w.bytes;
}

std::vector<std::int16_t> Sine() {
  std::vector<std::int16_t> sine(video::kSineEntries);
  video::BuildSineTable(std::span<std::int16_t, video::kSineEntries>(sine));
  return sine;
}

scene3d::BuiltMesh Build(const Bytes& description) {
  std::string problem;
  auto mesh = scene3d::ParseObject(description, Sine(), problem);
  if (!mesh) throw std::logic_error("built-in object refused: " + problem);
  return std::move(*mesh);
}

// Closed and consistently wound (every directed edge once, its reverse once) with a
// positive volume: every face normal points out of the solid.
bool ClosedAndOutward(const scene3d::BuiltMesh& mesh) {
  std::map<std::pair<int, int>, int> edges;
  long long volume = 0;
  for (const scene3d::MeshFace& f : mesh.faces) {
    for (int k = 0; k < 3; ++k) ++edges[{f.vertex[k], f.vertex[(k + 1) % 3]}];
    const auto& a = mesh.vertices[f.vertex[0]];
    const auto& b = mesh.vertices[f.vertex[1]];
    const auto& c = mesh.vertices[f.vertex[2]];
    volume += static_cast<long long>(a.x) *
                  (static_cast<long long>(b.y) * c.z - static_cast<long long>(b.z) * c.y) -
              static_cast<long long>(a.y) *
                  (static_cast<long long>(b.x) * c.z - static_cast<long long>(b.z) * c.x) +
              static_cast<long long>(a.z) *
                  (static_cast<long long>(b.x) * c.y - static_cast<long long>(b.y) * c.x);
  }
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return volume > 0;
}

// The one winding of a section that makes a closed solid facing outward.
Winding FindWinding(const Section& section) {
  for (int bits = 0; bits < 8; ++bits) {
    const Winding w{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    if (ClosedAndOutward(Build(Describe({&section, 1}, {&w, 1})))) return w;
  }
  throw std::logic_error("no winding makes the glyph slab face outward");
}

}  // namespace

std::vector<std::vector<GlyphPoint>> ObjectOutlines() {
  return {Stored(1, false), Stored(2, false), Stored(3, false)};
}

bool IsTriangulation(const Outline& outline, const std::vector<Triangle>& triangles,
                     std::string& problem) {
  const int n = static_cast<int>(outline.size());
  if (static_cast<int>(triangles.size()) != n - 2) {
    problem = std::to_string(triangles.size()) + " triangles for " + std::to_string(n) + " points";
    return false;
  }
  std::map<std::pair<int, int>, int> edges;
  long long area = 0;
  for (const Triangle& t : triangles) {
    for (const int v : t) {
      if (v < 0 || v >= n) {
        problem = "a triangle names a point outside the outline";
        return false;
      }
    }
    const long long twice = Cross(outline[t[0]], outline[t[1]], outline[t[2]]);
    if (twice <= 0) {
      problem = "a triangle is flat or turned over";
      return false;
    }
    area += twice;
    for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    const bool boundary = edge.second == (edge.first + 1) % n;
    const auto back = edges.find({edge.second, edge.first});
    const int backCount = back == edges.end() ? 0 : back->second;
    if (count != 1 || backCount != (boundary ? 0 : 1)) {
      problem = "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                " is not shared by exactly the triangles beside it";
      return false;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (!edges.count({i, (i + 1) % n})) {
      problem = "outline edge " + std::to_string(i) + " is not covered";
      return false;
    }
  }
  if (area != TwiceArea(outline)) {
    problem = "the triangles do not cover the outline's area exactly";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> MakeObjectDescription() {
  std::vector<Winding> windings;
  for (const Section& s : kSections) {
    const Outline p = Stored(s.outline, false);
    CheckSimple(p);
    std::string problem;
    if (!IsTriangulation(p, LadderTriangles(CapLadder(p)), problem)) {
      throw std::logic_error("glyph cap is no triangulation: " + problem);
    }
    windings.push_back(FindWinding(s));
  }
  const Bytes description = Describe(kSections, windings);
  const scene3d::BuiltMesh mesh = Build(description);
  if (mesh.vertices.size() != kObjectVertices || mesh.faces.size() != kObjectFaces) {
    throw std::logic_error("built-in object has the wrong vertex or face count");
  }
  return description;
}

std::vector<std::uint8_t> MakeObjectTable() {
  const Bytes description = MakeObjectDescription();
  Writer w;
  w.S16(8);  // offset of the description, 32-bit
  w.S16(0);
  w.S16(0x3456);  // the end mark 0x123456
  w.S16(0x12);
  w.bytes.insert(w.bytes.end(), description.begin(), description.end());
  return w.bytes;
}

}  // namespace tidemark::tools
