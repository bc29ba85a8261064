/*
 * Turns the byte description of an object into a mesh with normals. ReadDescription parses
 * sections of rings, outlines and colours through a bounds-checked Reader. BuildMesh then places
 * the ring points as vertices, stitches neighbouring rings into faces, and computes face normals
 * before the vertex normals that average them. Both stages return nullopt on bad data and leave
 * the reason in `problem`, and ParseObject runs one after the other. ObjectTableEntries stands
 * apart: it splits a table of descriptions and throws when the table is malformed.
 */
#include "scene3d/object_loader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "raster/int_sqrt.h"

namespace tidemark::scene3d {
namespace {

constexpr int kNormalSqrtIterations = 7;

// Messages count sections from 1, so index 0 reads as "section 1".
std::string Section(std::size_t s) {
  return "section " + std::to_string(s + 1);
}

// Sequential little-endian reads that never pass the end; the first short read records
// what was being read.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Must succeed for a block before its bytes are read, because U8, S8 and S16 do no checking of
  // their own. A failure is sticky: later calls return false and the first message stays. at_
  // stays within the size as long as this order is kept, so the subtraction cannot wrap.
  bool Need(std::size_t count, const std::string& what) {
    if (failed_) return false;
    if (bytes_.size() - at_ >= count) return true;
    failed_ = true;
    problem_ = "ends after " + std::to_string(bytes_.size()) + " bytes, inside " + what;
    return false;
  }
  std::uint8_t U8() { return bytes_[at_++]; }
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  // The low byte is read in its own statement because the operands of | have no fixed evaluation
  // order. Bytes 0x2C 0x01 give 300, and 0xFF 0xFF gives -1.
  std::int16_t S16() {
    const auto lo = U8();
    return static_cast<std::int16_t>(lo | (U8() << 8));
  }
  std::size_t at() const { return at_; }
  const std::string& problem() const { return problem_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
  std::string problem_;
};

// On a bad value this sets `problem`; on a short read it leaves `problem` empty and the message
// stays in the Reader, where ReadDescription fetches it.
bool ReadSection(Reader& in, std::size_t s, SectionDescription& section, std::string& problem) {
  if (!in.Need(1, "the ring count of " + Section(s))) return false;
  const int rings = in.U8();
  if (rings > kMaxRings) {
    problem = Section(s) + " has " + std::to_string(rings) + " rings (at most 127)";
    return false;
  }
  for (int k = 0; k < rings; ++k) {
    // Ten bytes are three 16-bit coordinates and four single bytes.
    if (!in.Need(10, "ring " + std::to_string(k + 1) + " of " + Section(s))) return false;
    RingRecord r{};
    r.x = in.S16();
    r.y = in.S16();
    r.z = in.S16();
    r.a = in.U8();
    r.b = in.U8();
    r.outline = in.S8();
    r.scale = in.U8();
    // The outline number was read as signed, so bytes 0x80 to 0xFF arrive negative and are refused
    // here together with 0. What passes is a valid index into the outlines.
    if (r.outline < 1) {
      problem = "ring " + std::to_string(k + 1) + " of " + Section(s) + " names outline " +
                std::to_string(r.outline) + " (1 to 127)";
      return false;
    }
    section.rings.push_back(r);
  }
  if (!in.Need(2, "the closed flag and strip count of " + Section(s))) return false;
  // FaceBuilder takes 0 as open, with caps at the ends, and 1 as closed, with the last ring joined
  // to the first. Any other value gets neither.
  section.closed = in.U8();
  const int lists = in.U8();
  for (int l = 0; l < lists; ++l) {
    const std::string what = "strip list " + std::to_string(l + 1) + " of " + Section(s);
    if (!in.Need(3, what)) return false;
    // The byte must still be consumed, or the slot and the pair count would be read one byte
    // early.
    in.U8();  // has no effect
    const int slot = in.U8();
    const int pairs = in.U8();
    if (slot >= kStripSlots) {
      problem = what + " has slot " + std::to_string(slot) + " (0 to 127)";
      return false;
    }
    if (!in.Need(2 * static_cast<std::size_t>(pairs), what)) return false;
    std::vector<StripPair>& list = section.strips[static_cast<std::size_t>(slot)];
    // A slot named twice in a section keeps only its last list.
    list.clear();
    for (int p = 0; p < pairs; ++p) {
      const std::uint8_t first = in.U8();
      list.push_back({first, in.U8()});
    }
  }
  return true;
}

// Fills d.outlines by number, a later record replacing an earlier one with the same number. Since
// a record needs at least one point, an outline that is still empty afterwards was not defined,
// which is how BuildVertices recognises a missing one.
bool ReadOutlines(Reader& in, ObjectDescription& d, std::string& problem) {
  if (!in.Need(1, "the outline count")) return false;
  const int count = in.U8();
  for (int q = 0; q < count; ++q) {
    const std::string what = "outline record " + std::to_string(q + 1);
    if (!in.Need(2, what)) return false;
    const int number = in.U8();
    const int points = in.U8();
    if (number < 1 || number >= kOutlineNumbers || points < 1) {
      problem = what + " is outline " + std::to_string(number) + " with " + std::to_string(points) +
                " points (outlines 1 to 127, 1 to 255 points)";
      return false;
    }
    if (!in.Need(2 * static_cast<std::size_t>(points), what)) return false;
    auto& outline = d.outlines[static_cast<std::size_t>(number)];
    outline.clear();
    for (int p = 0; p < points; ++p) {
      const std::int8_t x = in.S8();
      outline.push_back({x, in.S8()});
    }
  }
  return true;
}

}  // namespace

// The order of reading is the file's layout: section count, sections, outlines, then one colour
// per section. Rings may name outlines that come later in the bytes, so whether an outline exists
// is checked only in BuildVertices.
std::optional<ObjectDescription> ReadDescription(std::span<const std::uint8_t> bytes,
                                                 std::string& problem) {
  problem.clear();
  if (bytes.size() > kMaxDescriptionBytes) {
    problem = "is " + std::to_string(bytes.size()) + " bytes long (at most 65,535)";
    return std::nullopt;
  }
  Reader in(bytes);
  ObjectDescription d;
  // A message about a bad value takes precedence; an empty `problem` means that the Reader ran
  // short and holds the message.
  const auto failed = [&] {
    if (problem.empty()) problem = in.problem();
    return std::nullopt;
  };
  if (!in.Need(1, "the section count")) return failed();
  const int sections = in.U8();
  if (sections < 1 || sections > kMaxSections) {
    problem = "has " + std::to_string(sections) + " sections (1 to 5)";
    return std::nullopt;
  }
  d.sections.resize(static_cast<std::size_t>(sections));
  for (std::size_t s = 0; s < d.sections.size(); ++s) {
    if (!ReadSection(in, s, d.sections[s], problem)) return failed();
  }
  if (!ReadOutlines(in, d, problem)) return failed();
  if (!in.Need(d.sections.size(), "the section colours")) return failed();
  for (std::size_t s = 0; s < d.sections.size(); ++s) d.colours.push_back(in.U8());
  // The number of bytes consumed. Bytes after the colours are accepted and left unread.
  d.length = in.at();
  return d;
}

namespace {

using Indices = std::vector<int>;

// Builds the faces of one object, section by section, checking each strip list against
// the outlines it stitches.
class FaceBuilder {
 public:
  FaceBuilder(const ObjectDescription& d, std::vector<MeshFace>& faces, std::string& problem)
      : d_(d), faces_(faces), problem_(problem) {}

  // Makes the faces of a section whose first vertex is `base`. The section must have at least one
  // ring, because ring 0 is looked up at once; BuildMesh skips empty ones. Slot 0 holds the first
  // cap, slot k + 1 the join from ring k to k + 1, and slot `rings` either the closing join or the
  // last cap. With three rings that is slot 0, joins 1 and 2, and slot 3.
  bool Section(std::size_t s, int base) {
    const SectionDescription& sec = d_.sections[s];
    const int rings = static_cast<int>(sec.rings.size());
    s_ = s;
    base_ = base;
    colour_ = d_.colours[s];
    std::vector<int> start(static_cast<std::size_t>(rings) + 1, 0);  // within the section
    // Running totals: rings of 4, 6 and 1 points start at 0, 4 and 10.
    for (int k = 0; k < rings; ++k) start[k + 1] = start[k] + Points(sec, k);
    const bool open = sec.closed == 0;
    // A ring of one point is already closed to a tip and needs no cap.
    if (open && Points(sec, 0) > 1 && !Cap(sec, 0, 0, start[0])) return false;
    for (int k = 0; k + 1 < rings; ++k) {
      if (!Join(sec, k + 1, k, k + 1, start[k], start[k + 1], false)) return false;
    }
    if (sec.closed == 1 && rings >= 2 &&
        !Join(sec, rings, rings - 1, 0, start[rings - 1], start[0], true)) {
      return false;
    }
    if (open && Points(sec, rings - 1) > 1 && !Cap(sec, rings, rings - 1, start[rings - 1])) {
      return false;
    }
    return true;
  }

 private:
  int Points(const SectionDescription& sec, int ring) const {
    return static_cast<int>(d_.outlines[static_cast<std::size_t>(sec.rings[ring].outline)].size());
  }

  // The pairs of `slot`, each index within its outline's point count.
  bool Pairs(const SectionDescription& sec, int slot, int firstPoints, int secondPoints, Indices& a,
             Indices& b) {
    // Indices in the file count from 1, so 0 is refused as well as anything past the outline.
    // Pairs are appended, so the callers pass empty lists.
    for (const StripPair& p : sec.strips[static_cast<std::size_t>(slot)]) {
      if (p.first < 1 || p.first > firstPoints || p.second < 1 || p.second > secondPoints) {
        problem_ = "strip slot " + std::to_string(slot) + " of " + scene3d::Section(s_) +
                   " names points " + std::to_string(p.first) + " and " + std::to_string(p.second) +
                   " of outlines with " + std::to_string(firstPoints) + " and " +
                   std::to_string(secondPoints) + " points";
        return false;
      }
      a.push_back(p.first);
      b.push_back(p.second);
    }
    return true;
  }

  // Both halves of the pairs point into the same ring, so the strip runs across the outline, and
  // it is not wrapped. For a ring of four points at offset 0, the pairs (1,2) and (4,3) give
  // triangles (0,3,1) and (3,2,1), counted from the section's base.
  bool Cap(const SectionDescription& sec, int slot, int ring, int offset) {
    Indices a, b;
    if (!Pairs(sec, slot, Points(sec, ring), Points(sec, ring), a, b)) return false;
    Emit(a, b, offset, offset);
    return true;
  }

  // The join from ring `from` to ring `to`; `closing` joins the last ring back to the
  // first, closes the loop with the first pair and emits in cap mode.
  bool Join(const SectionDescription& sec, int slot, int from, int to, int aOffset, int bOffset,
            bool closing) {
    const int p1 = Points(sec, from);
    const int p2 = Points(sec, to);
    Indices a, b;
    const auto count = [](int n) {
      Indices v;
      for (int i = 1; i <= n; ++i) v.push_back(i);
      return v;
    };
    // Rings with equal counts are paired point by point, and a single point is paired with the
    // whole of the other ring. The strip list in `slot` is read only when the counts differ and
    // neither is 1.
    if (p1 == p2) {
      a = b = count(p1);
    } else if (p1 == 1) {  // apex: a fan to the next ring
      a = Indices(static_cast<std::size_t>(p2), 1);
      b = count(p2);
    } else if (p2 == 1) {
      a = count(p1);
      b = Indices(static_cast<std::size_t>(p1), 1);
    } else if (!Pairs(sec, slot, p1, p2, a, b)) {
      return false;
    }
    // An empty strip list means no faces and is not an error. Leaving here also protects the
    // front() and max_element calls below, which need at least one entry.
    if (a.empty()) return true;
    if (closing) {
      a.push_back(a.front());
      b.push_back(b.front());
      Emit(a, b, aOffset, bOffset);
      return true;
    }
    // Join mode wraps the strip round the outline, and finds the next ring from the
    // largest index of the first list.
    // Kept: the original's rule, so a list for unequal rings must reach ring k's last
    // point, and the object files are written for it.
    a.push_back(a.front());
    b.push_back(b.front());
    // bOffset is used only when closing, where the target is the first ring and does not follow
    // the source. Here, a ring at 4 whose largest index is 6 puts the next ring at 10. Equal and
    // single-point rings always give the right offset, since their first list runs up to p1.
    Emit(a, b, aOffset, aOffset + *std::max_element(a.begin(), a.end()));
    return true;
  }

  // Turns neighbouring pairs into two triangles, shifting the 1-based indices to 0-based positions
  // in the whole mesh. Joining two rings of four points at offsets 0 and 4, the first step gives
  // (0,1,4) and (1,5,4); the wrapped list has five pairs, so four steps give eight triangles.
  void Emit(const Indices& a, const Indices& b, int aOffset, int bOffset) {
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
      const int ai = a[i] + aOffset - 1 + base_, ai1 = a[i + 1] + aOffset - 1 + base_;
      const int bi = b[i] + bOffset - 1 + base_, bi1 = b[i + 1] + bOffset - 1 + base_;
      Triangle(ai, ai1, bi);
      Triangle(ai1, bi1, bi);
    }
  }

  void Triangle(int v0, int v1, int v2) {
    // Strips with a repeated point, such as a fan round an apex, produce one collapsed triangle
    // per step, and this drops it. VertexNormals also relies on it, since it counts a face once
    // for each corner.
    if (v0 == v1 || v1 == v2 || v0 == v2) return;
    MeshFace f{};
    f.vertex[0] = static_cast<std::uint16_t>(v0);
    f.vertex[1] = static_cast<std::uint16_t>(v1);
    f.vertex[2] = static_cast<std::uint16_t>(v2);
    f.colour = colour_;
    faces_.push_back(f);
  }

  const ObjectDescription& d_;
  std::vector<MeshFace>& faces_;
  std::string& problem_;
  std::size_t s_ = 0;
  int base_ = 0;
  std::uint8_t colour_ = 0;
};

bool Fits16(std::int32_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

// a * b - c * d with every difference, product and the result inside 16 bits, which is
// where the 16-bit evaluation gives the true value.
bool Term(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t& out) {
  const std::int32_t ab = a * b, cd = c * d;
  out = ab - cd;
  return Fits16(a) && Fits16(b) && Fits16(c) && Fits16(d) && Fits16(ab) && Fits16(cd) &&
         Fits16(out);
}

// IntSqrt of the squared length, squares and sum in unsigned 32 bits (three 16-bit
// components always fit).
std::int32_t Length(std::int32_t x, std::int32_t y, std::int32_t z) {
  const auto square = [](std::int32_t v) {
    // Converting to unsigned first still squares negatives correctly, as the arithmetic is modulo
    // 2^32: -3 gives 9.
    return static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(v);
  };
  return static_cast<std::int32_t>(
      raster::IntSqrt(square(x) + square(y) + square(z), kNormalSqrtIterations));
}

// The cross product of edges p0 - p1 and p1 - p2, scaled to a length of about 256. For (0,0,0),
// (10,0,0), (10,10,0) the terms are 0, 0 and 100, and with a length of 100 nz becomes 256. Edges
// of 200 along x and then y give a product of 40,000 and are refused, so the face fails.
bool FaceNormal(const MeshVertex& p0, const MeshVertex& p1, const MeshVertex& p2, MeshFace& f) {
  std::int32_t n[3];
  if (!Term(p0.y - p1.y, p1.z - p2.z, p1.y - p2.y, p0.z - p1.z, n[0]) ||
      !Term(p1.x - p2.x, p0.z - p1.z, p0.x - p1.x, p1.z - p2.z, n[1]) ||
      !Term(p0.x - p1.x, p1.y - p2.y, p1.x - p2.x, p0.y - p1.y, n[2])) {
    return false;
  }
  const std::int32_t length = Length(n[0], n[1], n[2]);
  f.nx = static_cast<std::int16_t>(256 * n[0] / length);
  f.ny = static_cast<std::int16_t>(256 * n[1] / length);
  f.nz = static_cast<std::int16_t>(256 * n[2] / length);
  return true;
}

void VertexNormals(std::vector<MeshVertex>& vertices, const std::vector<MeshFace>& faces) {
  struct Sum {
    std::int32_t x = 0, y = 0, z = 0, count = 0;
  };
  // Summing face by face gives what searching every face for every vertex gives: a face
  // names a vertex at most once.
  std::vector<Sum> sums(vertices.size());
  for (const MeshFace& f : faces) {
    for (const std::uint16_t v : f.vertex) {
      sums[v].x += f.nx;
      sums[v].y += f.ny;
      sums[v].z += f.nz;
      ++sums[v].count;
    }
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Sum& s = sums[i];
    MeshVertex& v = vertices[i];
    // A vertex that no face uses keeps the zero normal it was created with.
    if (s.count == 0) continue;
    // Averages, then rescales to about 253. Face normals (256,0,0) and (0,256,0) average to
    // (128,128,0); with a length of 181, nx and ny become 32384 / 181 = 178.
    const std::int32_t ax = s.x / s.count, ay = s.y / s.count, az = s.z / s.count;
    const std::int32_t length = Length(ax, ay, az);
    v.nx = static_cast<std::int16_t>(253 * ax / length);
    v.ny = static_cast<std::int16_t>(253 * ay / length);
    v.nz = static_cast<std::int16_t>(253 * az / length);
  }
}

bool BuildVertices(const ObjectDescription& d, std::span<const std::int16_t> sine,
                   std::vector<MeshVertex>& vertices, std::vector<int>& bases,
                   std::string& problem) {
  const auto sin = [&](int angle) -> std::int32_t {
    return sine[static_cast<std::size_t>(angle & 511)];
  };
  // A turn is 512 steps, so the cosine is the sine a quarter turn (128) further on. The index
  // reaches 639, so the table must hold at least 640 entries.
  const auto cos = [&](int angle) -> std::int32_t {
    return sine[static_cast<std::size_t>((angle & 511) + 128)];
  };
  for (std::size_t s = 0; s < d.sections.size(); ++s) {
    // Pushed for sections without rings too, so that bases[s] always matches section s.
    bases.push_back(static_cast<int>(vertices.size()));
    for (std::size_t k = 0; k < d.sections[s].rings.size(); ++k) {
      const RingRecord& r = d.sections[s].rings[k];
      const auto& outline = d.outlines[static_cast<std::size_t>(r.outline)];
      if (outline.empty()) {
        problem = "ring " + std::to_string(k + 1) + " of " + Section(s) + " names outline " +
                  std::to_string(r.outline) + ", which the file does not define";
        return false;
      }
      // Checked before the outline is added, so the vertex count never passes the limit, and
      // indices stay within what the faces can store.
      if (vertices.size() + outline.size() > kMaxVertices) {
        problem = "has more than 4,096 vertices";
        return false;
      }
      // Doubling maps the byte angles 0 to 255 onto 0 to 510 of the 512 steps.
      const int A = 2 * r.a, B = 2 * r.b;
      for (const OutlinePoint& o : outline) {
        // A scale of 30 keeps the outline's size: 60 at scale 15 becomes 900 / 30 = 30.
        // Multiplying before dividing keeps the precision, and the division truncates towards
        // zero.
        const std::int32_t px = o.x * r.scale / 30, py = o.y * r.scale / 30;
        const std::int32_t x = r.x + sin(A) * px / 15741 - 300;
        // The share of px left over from the turn by A; the turn by B below mixes it with py into
        // y and z.
        const std::int32_t c = cos(A) * px / 15741;
        const std::int32_t y = r.y - 240 + sin(B) * py / 15741 + cos(B) * c / 15741;
        const std::int32_t z = r.z + cos(B) * py / 15741 + sin(B) * c / 15741;
        // Must come before the casts below, which would otherwise wrap a distant point to a wrong
        // place without notice.
        if (!Fits16(x) || !Fits16(y) || !Fits16(z)) {
          problem = "ring " + std::to_string(k + 1) + " of " + Section(s) +
                    " places a point outside the 16-bit coordinate range";
          return false;
        }
        MeshVertex v{};
        v.x = static_cast<std::int16_t>(x);
        v.y = static_cast<std::int16_t>(y);
        v.z = static_cast<std::int16_t>(z);
        vertices.push_back(v);
      }
    }
  }
  return true;
}

}  // namespace

// The steps depend on each other: faces need the vertex bases, face normals need vertices and
// faces, and vertex normals need finished face normals. Any failure discards the partly built
// mesh.
std::optional<BuiltMesh> BuildMesh(const ObjectDescription& d, std::span<const std::int16_t> sine,
                                   std::string& problem) {
  problem.clear();
  BuiltMesh mesh;
  std::vector<int> bases;
  if (!BuildVertices(d, sine, mesh.vertices, bases, problem)) return std::nullopt;
  FaceBuilder faces(d, mesh.faces, problem);
  for (std::size_t s = 0; s < d.sections.size(); ++s) {
    if (!d.sections[s].rings.empty() && !faces.Section(s, bases[s])) return std::nullopt;
    // Tested after each section, so the list may pass the limit briefly before the object is
    // refused.
    if (mesh.faces.size() > kMaxFaces) {
      problem = "has more than 2,048 faces";
      return std::nullopt;
    }
  }
  for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
    MeshFace& f = mesh.faces[i];
    if (!FaceNormal(mesh.vertices[f.vertex[0]], mesh.vertices[f.vertex[1]],
                    mesh.vertices[f.vertex[2]], f)) {
      problem = "face " + std::to_string(i + 1) + " has edges too long for its normal in 16 bits";
      return std::nullopt;
    }
  }
  VertexNormals(mesh.vertices, mesh.faces);
  return mesh;
}

std::optional<BuiltMesh> ParseObject(std::span<const std::uint8_t> bytes,
                                     std::span<const std::int16_t> sine, std::string& problem) {
  const auto description = ReadDescription(bytes, problem);
  if (!description) return std::nullopt;
  return BuildMesh(*description, sine, problem);
}

// The table starts with 4-byte little-endian offsets measured from its own start, closed by an end
// mark: bytes 10 00 00 00 in hex mean offset 16. The returned spans are views, so the table's
// bytes must outlive them.
std::vector<std::span<const std::uint8_t>> ObjectTableEntries(std::span<const std::uint8_t> table) {
  std::vector<std::span<const std::uint8_t>> entries;
  for (std::size_t at = 0;; at += 4) {
    // Also catches an empty table, which has no room for the mark.
    if (at + 4 > table.size()) throw std::logic_error("object table without its end mark");
    const std::uint32_t offset = table[at] | (table[at + 1] << 8) | (table[at + 2] << 16) |
                                 (std::uint32_t{table[at + 3]} << 24);
    // Tested before the range check, so that the mark is never judged as an offset.
    if (offset == kObjectTableEnd) return entries;
    if (offset >= table.size()) throw std::logic_error("object table offset past its end");
    // The span runs to the end of the table, not to the next object; the description's own counts
    // tell where it stops.
    entries.push_back(table.subspan(offset));
  }
}

}  // namespace tidemark::scene3d
