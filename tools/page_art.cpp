/*
 * Draws twelve pages in code and compresses them into one pack. A page is painted on a Canvas in
 * layers, later shapes covering earlier ones, while a separate table gives each colour index a
 * height; Canvas::Finish joins the two into one byte string. Lettering supplies the text through
 * FreeType and is shared by all pages, so a font file is opened once. Page builders take the
 * emblem as a function and add frame, names, small print and heights around it. MakePicturePack
 * then encodes the pages in the order MakePages returns them.
 */
#include "tools/page_art.h"

#include <ft2build.h>

#include "tools/pack_encoder.h"
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

namespace tidemark::tools {
namespace {

// A page has 64,000 pixels, stored row by row; with its 256 heights it comes to 64,256 bytes.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The colours of the pages, BasePalette indices.
enum Colour : std::uint8_t {
  kLightGrey = 250,  // the page
  kPaleGrey = 245,
  kMidGrey = 240,
  kDarkGrey = 232,
  kNavy = 27,
  kBlue = 37,
  kSky = 43,
  kGreen = 64,
  kLeaf = 71,
  kTeal = 104,
  kCyan = 98,
  kRed = 136,
  kScarlet = 143,
  kPlum = 157,
  kMagenta = 163,
  kRust = 182,
  kOrange = 192,
  kAmber = 205,
  kGold = 218,
  kYellow = 223,
};

struct Point {
  int x, y;
};

// A page being drawn: colours and the height of each colour.
class Canvas {
 public:
  explicit Canvas(std::uint8_t background) : pixels_(kWidth * kHeight, background) {}

  // The height belongs to the colour index, not to a pixel: two shapes in the same colour on one
  // page have the same height, and a later call for a colour replaces the earlier value.
  void Height(std::uint8_t colour, std::uint8_t height) { heights_[colour] = height; }
  void Set(int x, int y, std::uint8_t colour) {
    // Pixels off the page are dropped here, so shapes and glyphs need no clipping of their own.
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = colour;
  }
  // Every pixel of the box [x0, x1) x [y0, y1) where `inside` holds.
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t colour,
            const std::function<bool(int, int)>& inside) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (inside(x, y)) Set(x, y, colour);
      }
    }
  }
  void Rect(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    Fill(x0, y0, x1, y1, colour, [](int, int) { return true; });
  }
  void Frame(int x0, int y0, int x1, int y1, int thickness, std::uint8_t colour) {
    // The thickness grows inwards from the box. From 6 to 314 with thickness 3, the sides cover
    // columns 6 to 8 and 311 to 313.
    Fill(x0, y0, x1, y1, colour, [=](int x, int y) {
      return x < x0 + thickness || x >= x1 - thickness || y < y0 + thickness || y >= y1 - thickness;
    });
  }
  void Ellipse(int cx, int cy, int rx, int ry, std::uint8_t colour) {
    // The box is half-open, hence the + 1: a radius of 13 gives a width of 27 pixels. The ellipse
    // equation is multiplied out by both squared radii, which keeps the test in integers.
    Fill(cx - rx, cy - ry, cx + rx + 1, cy + ry + 1, colour, [=](int x, int y) {
      const long dx = x - cx, dy = y - cy;
      return dx * dx * ry * ry + dy * dy * rx * rx <= long{rx} * rx * ry * ry;
    });
  }
  void Disc(int cx, int cy, int r, std::uint8_t colour) { Ellipse(cx, cy, r, r, colour); }
  // The band between two radii, where `keep` holds.
  void Ring(
      int cx, int cy, int outer, int inner, std::uint8_t colour,
      const std::function<bool(int, int)>& keep = [](int, int) { return true; }) {
    // The inner radius itself is left out, so a ring from 40 to 46 meets a disc of radius 40
    // without covering any of it.
    Fill(cx - outer, cy - outer, cx + outer + 1, cy + outer + 1, colour, [=](int x, int y) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      return d <= outer * outer && d > inner * inner && keep(x, y);
    });
  }
  // Even-odd fill of a closed outline.
  void Polygon(const std::vector<Point>& p, std::uint8_t colour) {
    // The bounds start inside out, so the first point sets them. An empty outline leaves them that
    // way and Fill visits no pixel, which also keeps p.size() - 1 from being used on an empty
    // list.
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (const Point& q : p) {
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x + 1), y1 = std::max(y1, q.y + 1);
    }
    Fill(x0, y0, x1, y1, colour, [&](int x, int y) {
      bool in = false;
      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // An edge counts for rows from its upper end up to, but not including, its lower end. A
        // corner between two edges is thus not counted twice, and level edges are skipped before
        // the division by their zero height. Left and top borders are filled, right and bottom
        // ones are not: an upright box from 28 to 114 fills columns 28 to 113, as Rect would.
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / double(p[j].y - p[i].y) + p[i].x) {
          in = !in;
        }
      }
      return in;
    });
  }

  std::vector<std::uint8_t> Finish() const {
    // Works on a copy, so the canvas stays usable. The pixels come first and the heights follow in
    // order of colour index.
    std::vector<std::uint8_t> page = pixels_;
    page.insert(page.end(), heights_.begin(), heights_.end());
    return page;
  }

 private:
  std::vector<std::uint8_t> pixels_;
  // Zero until Height() is called; the page background relies on this, as no page sets a height
  // for it.
  std::array<std::uint8_t, 256> heights_{};
};

struct Style {
  const char* face;  // file name in the font directory
  int pixels;        // em size
};

// Several styles name the same file at different sizes. They share one loaded face, so the size
// has to be set again whenever a glyph is fetched.
constexpr Style kTitle{"DejaVuSansCondensed-Bold.ttf", 44};
constexpr Style kSerifBig{"DejaVuSerif-Bold.ttf", 30};
constexpr Style kSansBig{"DejaVuSans-Bold.ttf", 28};
constexpr Style kCondensed{"DejaVuSansCondensed-Bold.ttf", 26};
constexpr Style kMonoBig{"DejaVuSansMono-Bold.ttf", 24};
constexpr Style kOblique{"DejaVuSans-BoldOblique.ttf", 26};
constexpr Style kLabel{"DejaVuSans-Bold.ttf", 13};
constexpr Style kSmall{"DejaVuSans-Bold.ttf", 10};

// Lettering from DejaVu outlines, rendered one bit per pixel.
class Lettering {
 public:
  explicit Lettering(std::string directory) : directory_(std::move(directory)) {
    if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType does not start");
  }
  ~Lettering() {
    // Faces belong to the library and have to be released before it.
    for (auto& [name, face] : faces_) FT_Done_Face(face);
    FT_Done_FreeType(library_);
  }
  // A copy would hold the same FreeType handles and release them a second time.
  Lettering(const Lettering&) = delete;
  Lettering& operator=(const Lettering&) = delete;

  int Width(const Style& style, const std::string& text) {
    int width = 0;
    // Advances are in 1/64 pixel. Each is cut to whole pixels just as Draw() cuts it, so the
    // measured width equals the distance the pen travels. Spaces count, trailing ones too.
    for (const char c : text) width += Glyph(style, c)->advance.x >> 6;
    return width;
  }
  // Left end of the baseline at (x, baseline).
  void Draw(Canvas& canvas, const Style& style, const std::string& text, int x, int baseline,
            std::uint8_t colour) {
    for (const char c : text) {
      // The slot belongs to the face and is overwritten by the next load, so the glyph must be
      // drawn before another is fetched.
      const FT_GlyphSlot g = Glyph(style, c);
      const FT_Bitmap& b = g->bitmap;
      for (unsigned row = 0; row < b.rows; ++row) {
        for (unsigned col = 0; col < b.width; ++col) {
          // One bit per pixel with the leftmost in the top bit, and rows `pitch` bytes apart.
          // Column 10 is in the row's second byte under the mask 0x20.
          const std::uint8_t bits = b.buffer[row * static_cast<unsigned>(b.pitch) + col / 8];
          if (bits & (0x80 >> (col % 8))) {
            // bitmap_top counts upwards from the baseline while page rows count downwards, hence
            // the subtraction: with baseline 84 and top 10 the glyph starts on row 74.
            canvas.Set(x + g->bitmap_left + static_cast<int>(col),
                       baseline - g->bitmap_top + static_cast<int>(row), colour);
          }
        }
      }
      // x is the pen and moves even when the glyph has no pixels, which is how a space leaves its
      // gap.
      x += static_cast<int>(g->advance.x >> 6);
    }
  }
  void Centred(Canvas& canvas, const Style& style, const std::string& text, int centre,
               int baseline, std::uint8_t colour) {
    Draw(canvas, style, text, centre - Width(style, text) / 2, baseline, colour);
  }

 private:
  FT_GlyphSlot Glyph(const Style& style, char c) {
    // A reference into the map, so FT_New_Face below stores the handle straight into the cache. A
    // style seen for the first time starts with a null entry.
    FT_Face& face = faces_[style.face];
    if (!face) {
      const std::string path = directory_ + "/" + style.face;
      if (FT_New_Face(library_, path.c_str(), 0, &face)) {
        // The entry stays in the map as null, so a later request for this file tries to load it
        // again.
        face = nullptr;
        throw std::runtime_error("cannot load the font " + path);
      }
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixels));
    // The cast keeps characters above 127 from becoming negative codes. The flags ask for hinting
    // and rendering in one bit per pixel, the layout Draw() reads.
    if (FT_Load_Char(face, static_cast<unsigned char>(c),
                     FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
      throw std::runtime_error(std::string("no glyph for '") + c + "' in " + style.face);
    }
    return face->glyph;
  }

  std::string directory_;
  FT_Library library_ = nullptr;
  // Keyed by file name, without the size.
  std::map<std::string, FT_Face> faces_;
};

// Tall lettering, raised emblems, low rules and small print.
void StandardHeights(Canvas& c, std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> h) {
  for (const auto& [colour, height] : h) c.Height(colour, height);
}

// A double rule round the page, the common frame of the sponsor pages.
void PageFrame(Canvas& c, std::uint8_t colour) {
  // Leaves three empty pixels between the two rules on every side.
  c.Frame(6, 6, 314, 194, 3, colour);
  c.Frame(12, 12, 308, 188, 1, colour);
}

std::vector<std::uint8_t> TitlePage(Lettering& l) {
  Canvas c(kLightGrey);
  PageFrame(c, kMidGrey);
  // Three waves rolling under the name.
  const std::uint8_t waves[] = {kNavy, kBlue, kSky};
  for (int band = 0; band < 3; ++band) {
    c.Fill(16, 60, 304, 120, waves[band], [band](int x, int y) {
      // The bands lie nine rows apart and are six rows thick, each shifted sideways against the
      // last. The lowest can dip past row 119, where the fill box cuts it off.
      const int crest = 94 + band * 9 + static_cast<int>(6 * std::sin((x + band * 23) / 14.0));
      return y >= crest && y < crest + 6;
    });
  }
  l.Centred(c, kLabel, "VELMORA  INVITES  YOU  TO", 160, 38, kDarkGrey);
  // The name and its numeral centred together, a space apart.
  const int name = l.Width(kTitle, "TIDEMARK ");
  const int left = 160 - (name + l.Width(kSerifBig, "III")) / 2;
  l.Draw(c, kTitle, "TIDEMARK", left, 84, kScarlet);
  l.Draw(c, kSerifBig, "III", left + name, 84, kOrange);
  c.Rect(60, 130, 260, 132, kMidGrey);
  l.Centred(c, kCondensed, "15-17 AUG. 1997", 160, 160, kNavy);
  l.Centred(c, kLabel, "KESTREL HALL  *  PORT ALDMERE", 160, 178, kDarkGrey);
  for (const int x : {30, 290}) {
    c.Disc(x, 150, 13, kGold);
    c.Disc(x, 150, 7, kOrange);
  }
  StandardHeights(c, {{kMidGrey, 50},
                      {kNavy, 100},
                      {kBlue, 128},
                      {kSky, 150},
                      {kScarlet, 255},
                      {kOrange, 200},
                      {kDarkGrey, 128},
                      {kGold, 100}});
  return c.Finish();
}

// A sponsor page: emblem drawn by `emblem` in the left third, the name on two lines and a
// line of small print on the right.
std::vector<std::uint8_t> SidePage(Lettering& l, const std::function<void(Canvas&)>& emblem,
                                   const Style& style, const std::string& first,
                                   const std::string& second, std::uint8_t nameColour,
                                   const std::string& note, std::uint8_t frameColour,
                                   std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> h) {
  Canvas c(kLightGrey);
  // Emblems are drawn over the frame and under the text. They should stay around column 70, since
  // the name is centred on 212 and the rule below it begins at 130.
  PageFrame(c, frameColour);
  emblem(c);
  l.Centred(c, style, first, 212, 84, nameColour);
  l.Centred(c, style, second, 212, 120, nameColour);
  c.Rect(130, 134, 296, 136, frameColour);
  l.Centred(c, kSmall, note, 160, 160, kDarkGrey);
  l.Centred(c, kSmall, "SUPPORTS  TIDEMARK III", 160, 180, kMidGrey);
  // Later calls win, so the order matters when one colour has two roles. A dark grey frame ends at
  // 100 instead of 50, a dark grey name at 200, and the page's own list overrides all of these.
  c.Height(frameColour, 50);
  c.Height(kDarkGrey, 100);
  c.Height(kMidGrey, 50);
  c.Height(nameColour, 200);
  for (const auto& [colour, height] : h) c.Height(colour, height);
  return c.Finish();
}

// A sponsor page: emblem centred above the name, small print below.
std::vector<std::uint8_t> TopPage(Lettering& l, const std::function<void(Canvas&)>& emblem,
                                  const Style& style, const std::string& name,
                                  std::uint8_t nameColour, const std::string& note,
                                  std::uint8_t frameColour,
                                  std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> h) {
  Canvas c(kLightGrey);
  PageFrame(c, frameColour);
  emblem(c);
  // The emblem has to end above the name, whose baseline is at row 142. Unlike SidePage, no height
  // is set for mid grey here, so a page that uses it must list it.
  l.Centred(c, style, name, 160, 142, nameColour);
  c.Rect(70, 152, 250, 154, frameColour);
  l.Centred(c, kSmall, note, 160, 170, kDarkGrey);
  c.Height(frameColour, 50);
  c.Height(kDarkGrey, 100);
  c.Height(nameColour, 200);
  for (const auto& [colour, height] : h) c.Height(colour, height);
  return c.Finish();
}

// A coral branch: a trunk and forked arms, tipped with pearls.
void Coral(Canvas& c) {
  // The smaller disc in the page colour turns the teal one into a ring six pixels wide. The
  // branches and then their tips go on top; the upper tip overlaps the ring.
  c.Disc(70, 100, 44, kTeal);
  c.Disc(70, 100, 38, kLightGrey);
  c.Polygon({{66, 134}, {74, 134}, {73, 96}, {67, 96}}, kRed);
  c.Polygon({{68, 110}, {72, 104}, {52, 76}, {46, 80}}, kRed);
  c.Polygon({{70, 104}, {74, 110}, {94, 80}, {88, 76}}, kRed);
  c.Polygon({{69, 98}, {73, 98}, {72, 64}, {68, 64}}, kRed);
  for (const Point& p : {Point{49, 76}, Point{91, 76}, Point{70, 62}})
    c.Disc(p.x, p.y, 6, kScarlet);
}

// A wave inside a circle.
void WaveDisc(Canvas& c) {
  c.Disc(70, 100, 46, kBlue);
  c.Fill(24, 54, 117, 147, kSky, [](int x, int y) {
    const int dx = x - 70, dy = y - 100;
    // Keeps the waves inside radius 40; the ring drawn last covers the band from there to 46.
    if (dx * dx + dy * dy > 40 * 40) return false;
    const int crest = 100 + static_cast<int>(10 * std::sin(x / 9.0));
    // Stripes of six rows alternate with six rows of the blue below. The crest row itself is left
    // out, so the first stripe has five rows, crest + 1 to crest + 5, and the next runs from crest
    // + 12 to crest + 17.
    return y > crest && ((y - crest) / 6) % 2 == 0;
  });
  c.Ring(70, 100, 46, 40, kNavy);
}

// A grid of squares, some lit.
void PixelGrid(Canvas& c) {
  const std::uint8_t colours[] = {kGreen, kLeaf, kCyan, kGreen, kLeaf};
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 6; ++col) {
      // Leaves out squares along a diagonal: column 2 in row 0, column 3 in row 1, column 4 in row
      // 2, then columns 0 and 5 in row 3.
      if ((row * 7 + col * 3) % 5 == 1) continue;
      const int x = 30 + col * 14, y = 58 + row * 14;
      // Squares of 11 pixels at a step of 14 leave gaps of three. The colour depends on row + col,
      // so it runs along the other diagonal.
      c.Rect(x, y, x + 11, y + 11, colours[(row + col) % 5]);
    }
  }
}

// A floppy disk: body, shutter and label.
void Floppy(Canvas& c) {
  c.Polygon({{28, 58}, {104, 58}, {114, 68}, {114, 142}, {28, 142}}, kNavy);
  c.Rect(50, 58, 92, 86, kMidGrey);
  // The opening in the shutter is painted in the body colour, so it must come after the shutter.
  c.Rect(78, 62, 86, 82, kNavy);
  c.Rect(40, 100, 102, 138, kPaleGrey);
  for (int y = 108; y < 136; y += 8) c.Rect(46, y, 96, y + 2, kSky);
}

// A loudspeaker with sound rings.
void Speaker(Canvas& c) {
  c.Rect(30, 86, 48, 114, kPlum);
  c.Polygon({{48, 86}, {70, 66}, {70, 134}, {48, 114}}, kMagenta);
  for (const int r : {24, 36, 48}) {
    // Keeps a wedge of 45 degrees above and below the axis, opening to the right, and starts it
    // clear of the cone, whose right edge is at column 70.
    c.Ring(70, 100, r + 4, r, kPlum,
           [](int x, int y) { return x > 78 && std::abs(y - 100) < x - 70; });
  }
}

// Shards: triangles fanned round a point.
void Shards(Canvas& c) {
  const std::uint8_t colours[] = {kRust, kOrange, kAmber, kGold, kOrange, kRust};
  for (int i = 0; i < 6; ++i) {
    // Shards start about 60 degrees apart and span about 43, which leaves gaps between them. The
    // two outer corners lie at radii 46 and 36, so the tips are slanted.
    const double a = i * 1.047 + 0.3, b = a + 0.75;
    c.Polygon({{70, 100},
               {70 + static_cast<int>(46 * std::cos(a)), 100 + static_cast<int>(46 * std::sin(a))},
               {70 + static_cast<int>(36 * std::cos(b)), 100 + static_cast<int>(36 * std::sin(b))}},
              colours[i]);
  }
}

// A mast sending rings into the sky.
void Mast(Canvas& c) {
  c.Polygon({{62, 146}, {78, 146}, {72, 74}, {68, 74}}, kDarkGrey);
  c.Rect(58, 140, 82, 146, kDarkGrey);
  c.Disc(70, 72, 6, kScarlet);
  for (const int r : {14, 26, 38}) {
    // Cutting the rings off below row 78 leaves arches over the lamp and keeps them off most of
    // the mast.
    c.Ring(70, 72, r + 4, r, kTeal, [](int, int y) { return y < 78; });
  }
}

// A memory chip with legs.
void Chip(Canvas& c) {
  c.Rect(30, 70, 110, 130, kDarkGrey);
  c.Disc(40, 80, 4, kMidGrey);
  // Eight legs, from column 34 to 104, five pixels wide with gaps of five. They touch the body at
  // rows 70 and 130.
  for (int x = 34; x < 108; x += 10) {
    c.Rect(x, 60, x + 5, 70, kGold);
    c.Rect(x, 130, x + 5, 140, kGold);
  }
  c.Rect(52, 94, 88, 106, kAmber);
}

// A lighthouse: striped tower, lamp and beams.
void Lighthouse(Canvas& c) {
  // The tower has the page's own colour, so its stripes and the outline below are what make it
  // visible.
  c.Polygon({{56, 150}, {84, 150}, {78, 80}, {62, 80}}, kLightGrey);
  for (int band = 0; band < 4; ++band) {
    c.Fill(50, 80 + band * 18, 90, 89 + band * 18, kScarlet, [](int x, int y) {
      // Follows the slope of the tower: half the width is 8 at row 80 and would be 14 at row 150,
      // matching the polygon's corners.
      const int half = 8 + (y - 80) * 6 / 70;
      return std::abs(x - 70) <= half;
    });
  }
  c.Frame(56, 80, 85, 151, 1, kDarkGrey);
  c.Rect(60, 66, 80, 80, kGold);
  c.Polygon({{58, 66}, {82, 66}, {70, 54}}, kDarkGrey);
  // Each beam has its point at the lamp's edge and widens outwards.
  c.Polygon({{80, 70}, {118, 58}, {118, 84}}, kYellow);
  c.Polygon({{60, 70}, {22, 58}, {22, 84}}, kYellow);
}

// A cassette: shell, window and two spools.
void Cassette(Canvas& c) {
  c.Rect(160 - 70, 40, 160 + 70, 112, kNavy);
  c.Rect(160 - 60, 48, 160 + 60, 80, kPaleGrey);
  c.Polygon({{120, 112}, {200, 112}, {192, 98}, {128, 98}}, kMidGrey);
  // The spools sit 35 pixels either side of the centre column, 160. The strip of tape drawn after
  // them reaches from the rim of one to the rim of the other.
  for (const int x : {125, 195}) {
    c.Disc(x, 64, 12, kDarkGrey);
    c.Disc(x, 64, 5, kPaleGrey);
  }
  c.Rect(137, 58, 183, 70, kAmber);
}

// The pebble of KAMYCZEK: a rounded stone with a star.
void Star(Canvas& c) {
  c.Ellipse(160, 72, 46, 36, kBlue);
  std::vector<Point> star;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up, as rows grow downwards, and turns 36 degrees a step. Radii 30 and 12
    // alternate, giving five points with notches between them.
    const double a = -1.5708 + i * 0.6283;
    const int r = i % 2 ? 12 : 30;
    star.push_back(
        {160 + static_cast<int>(r * std::cos(a)), 74 + static_cast<int>(r * std::sin(a))});
  }
  c.Polygon(star, kYellow);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> MakePages(const std::string& fontDirectory) {
  // One object for all pages keeps the loaded faces between them; an error in FreeType or a font
  // ends the whole run with an exception.
  Lettering l(fontDirectory);
  std::vector<std::vector<std::uint8_t>> pages;
  pages.push_back(TitlePage(l));
  // Teal is both the frame and the ring of the emblem, so the 128 listed here replaces the frame's
  // 50 for both.
  pages.push_back(SidePage(l, Coral, kSerifBig, "KORALIK", "SOFT", kRed,
                           "TOOLS FOR CODERS SINCE 1991", kTeal, {{kTeal, 128}, {kScarlet, 255}}));
  pages.push_back(SidePage(l, WaveDisc, kCondensed, "BITFALA", "MODEMS", kNavy,
                           "28800 BPS  -  FREE LINE FOR SCENERS", kBlue,
                           {{kBlue, 100}, {kSky, 150}}));
  pages.push_back(SidePage(l, PixelGrid, kMonoBig, "PIKSEL", "OWNIA", kGreen,
                           "HAND-MADE GRAPHICS  *  PALETTES", kLeaf, {{kLeaf, 150}, {kCyan, 128}}));
  pages.push_back(SidePage(l, Floppy, kSansBig, "MORSKI", "DYSK", kNavy,
                           "DISKS  *  DRIVES  *  STREAMERS", kMidGrey,
                           {{kSky, 150}, {kPaleGrey, 128}}));
  pages.push_back(SidePage(l, Speaker, kOblique, "ZEFIRON", "AUDIO", kPlum,
                           "SOUND CARDS FOR EVERY TRACKER", kMagenta, {{kMagenta, 150}}));
  pages.push_back(SidePage(l, Shards, kCondensed, "OKRUCHY", "SYSTEMS", kRust,
                           "386 - 486 - PENTIUM  MACHINES", kOrange,
                           {{kOrange, 150}, {kAmber, 200}, {kGold, 255}}));
  pages.push_back(SidePage(l, Mast, kMonoBig, "WIDNOKRAG", "BBS", kTeal,
                           "NODE 2:480/77  *  (058) 555 01 37", kDarkGrey, {{kScarlet, 255}}));
  // The name, the small print and the chip's body are all dark grey, so the name's 200 applies to
  // the three of them.
  pages.push_back(SidePage(l, Chip, kSansBig, "KRZEMYK", "CHIPS", kDarkGrey,
                           "SIMMS  *  CACHE  *  COPROCESSORS", kGold, {{kAmber, 255}}));
  pages.push_back(SidePage(l, Lighthouse, kCondensed, "LATARNIK", "PRESS", kNavy,
                           "THE DISKMAG OF THE NORTH COAST", kScarlet,
                           {{kGold, 255}, {kYellow, 150}}));
  // Mid grey is listed because TopPage gives it no height; without the entry that part of the
  // cassette would stay at 0.
  pages.push_back(TopPage(l, Cassette, kCondensed, "SZPULKA TAPES", kRed,
                          "MODULES ON CHROME CASSETTES", kNavy,
                          {{kPaleGrey, 100}, {kMidGrey, 128}, {kAmber, 150}}));
  pages.push_back(TopPage(l, Star, kCondensed, "KAMYCZEK GAMES", kBlue, "THE STONE THAT ROLLS ON",
                          kGreen, {{kYellow, 255}}));
  return pages;
}

std::vector<std::uint8_t> MakePicturePack(const std::string& fontDirectory) {
  std::vector<std::vector<std::uint8_t>> records;
  // Each page is encoded by itself, so no match reaches back into the page before. The span passes
  // 64,255 of the 64,256 bytes without copying them, and the list of pages lives until the loop
  // ends.
  for (const std::vector<std::uint8_t>& page : MakePages(fontDirectory)) {
    // Colour index 255 is never used, so its height is not produced.
    records.push_back(EncodePicture(std::span<const std::uint8_t>(page).first(page.size() - 1)));
  }
  return BuildPicturePack(records);
}

}  // namespace tidemark::tools
