/*
 * Builds the whole module from text. Each bar is a string of sixteen cells, Bars chains four of
 * them into the 64 rows of one channel, Patterns groups four channels into each of 22 patterns,
 * and kOrders plays these in 34 positions. A cell is a dot, a drum letter or a note with an
 * optional instrument letter, and may carry a three-digit hexadecimal command after a colon.
 * MakeSoundtrack makes the samples once, then uses them both to parse the cells and to write the
 * image. Sync depends on row counts, so rows or speed commands cannot move without shifting the
 * markers after them.
 */
#include "tools/soundtrack.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tidemark::tools {
namespace {

// Four bars of sixteen rows make a pattern; a beat is four rows.
std::string Bars(std::initializer_list<std::string_view> bars) {
  // Nothing is counted here: each bar literal has to hold exactly sixteen cells itself for four
  // bars to fill a pattern's 64 rows.
  std::string out;
  for (std::string_view b : bars) {
    out += b;
    out += " | ";
  }
  return out;
}

// An empty cell starts nothing and stops nothing, so a note from an earlier bar rings on through a
// rest. Pattern 10 uses this to hold its F chord through the second bar.
constexpr std::string_view kRest = ".  .  .  .    .  .  .  .    .  .  .  .    .  .  .  .";

// ---- Drums (channel 0) ----------------------------------------------------------------
constexpr std::string_view kBeat = "k  .  h  .    s  .  h  .    k  .  h  .    s  .  h  h";
// All drums share one channel, so a row holds a single hit. Here the kick leaves row 8 empty and
// lands on rows 7 and 9 around it, while the snare stays on rows 4 and 12.
constexpr std::string_view kBeatPush = "k  .  h  .    s  .  h  k    .  k  h  .    s  .  h  h";
constexpr std::string_view kBeatOpen = "k  .  h  .    s  .  h  k    .  k  h  .    s  .  o  .";
constexpr std::string_view kBeatFill = "k  .  h  .    s  .  h  .    k  .  h  k    s  s  s  s";
// The toms take over the second half, on rows 8, 10, 12 and 14, each lower than the one before.
constexpr std::string_view kTomFill = "k  .  h  .    s  .  h  .    D2t .  B1t .  G1t .  E1t .";
// EB8 is a fine slide that takes 8 off the volume as the hit starts, so the hats on rows 0 and 8
// are softer than those on rows 4 and 12.
constexpr std::string_view kGhostHats = "h:EB8 . . .  h  .  .  .    h:EB8 . . .  h  .  .  .";
// The same softening on each beat leaves the accent on the hits between beats; the bar closes with
// an `o` on row 14.
constexpr std::string_view kEighthHats = "h:EB8 . h .  h:EB8 . h .   h:EB8 . h .  h:EB8 . o .";
// Four hits a bar. With the eight of kKickSnare8 and the sixteen of kSnareRise, pattern 10 doubles
// its density twice on the way to the drop.
constexpr std::string_view kQuarterKick = "k  .  .  .    k  .  .  .    k  .  .  .    k  .  .  .";
constexpr std::string_view kKickSnare8 = "k  .  s  .    k  .  s  .    k  .  s  .    k  .  s  .";
// The volumes climb by 4 a row, from hexadecimal 18 (24) on row 0 to 3C (60) on row 9; the last
// six hits set no volume. The maximum in a module is 40 (64).
constexpr std::string_view kSnareRise =
    "s:C18 s:C1C s:C20 s:C24  s:C28 s:C2C s:C30 s:C34  s:C38 s:C3C s s  s s s s";

// ---- Bass (channel 1, instrument b) ---------------------------------------------------
constexpr std::string_view kBassAmOct = "A1 .  A2 .    A1 .  A2 .    A1 .  A2 .    A1 .  A2 .";
constexpr std::string_view kBassFOct = "F1 .  F2 .    F1 .  F2 .    F1 .  F2 .    F1 .  F2 .";
constexpr std::string_view kBassCOct = "C2 .  C3 .    C2 .  C3 .    C2 .  C3 .    C2 .  C3 .";
// The last beat goes to B1 instead of G2, a step above the A1 that opens the pattern following 1,
// 2 and 3.
constexpr std::string_view kBassGOct = "G1 .  G2 .    G1 .  G2 .    G1 .  G2 .    G1 .  B1 .";
// The root falls on rows 0, 5, 8 and 13 and its octave on rows 2, 6, 10 and 14. Rows 4 and 12,
// where the beats above place the snare, start no bass note.
constexpr std::string_view kBassAm = "A1 .  A2 .    .  A1 A2 .    A1 .  A2 .    .  A1 A2 .";
constexpr std::string_view kBassF = "F1 .  F2 .    .  F1 F2 .    F1 .  F2 .    .  F1 F2 .";
constexpr std::string_view kBassC = "C2 .  C3 .    .  C2 C3 .    C2 .  C3 .    .  C2 C3 .";
constexpr std::string_view kBassG = "G1 .  G2 .    .  G1 G2 .    G1 .  G2 .    .  G1 G2 .";
// G#1 on row 14 is the third of E major and a semitone below A. The bar ends pattern 8, and in
// kOrders each pattern after 8 opens on A1.
constexpr std::string_view kBassE = "E1 .  E2 .    .  E1 E2 .    E1 .  E2 .    .  E1 G#1 .";
// This one keeps E2 on row 14, because its bars run under E minor stabs, whose third is G and not
// G#.
constexpr std::string_view kBassEm = "E1 .  E2 .    .  E1 E2 .    E1 .  E2 .    .  E1 E2 .";
constexpr std::string_view kBassDm = "D2 .  D3 .    .  D2 D3 .    D2 .  D3 .    .  D2 D3 .";
constexpr std::string_view kBassPedalA = "A1 .  A1 .    A1 .  A1 .    A1 .  A1 .    A1 .  A1 .";
constexpr std::string_view kBassPedalF = "F1 .  F1 .    F1 .  F1 .    F1 .  F1 .    F1 .  F1 .";
constexpr std::string_view kBassPedalG = "G1 .  G1 .    G1 .  G1 .    G1 .  G1 .    G1 .  G1 .";

// ---- Chords (channel 2): stabs m (minor) and j (major) off the beat, or the pad ---------
constexpr std::string_view kStabAm = ".  .  A1m .   .  A1m .  .    .  .  A1m .   .  A1m .  .";
// A channel sounds one sample at a time, so the whole chord is in the sample and the note gives
// its root. The stabs fall on rows 2, 5, 10 and 13; on rows 5 and 13 they meet the root of the
// syncopated bass.
constexpr std::string_view kStabF = ".  .  F1j .   .  F1j .  .    .  .  F1j .   .  F1j .  .";
constexpr std::string_view kStabC = ".  .  C2j .   .  C2j .  .    .  .  C2j .   .  C2j .  .";
constexpr std::string_view kStabG = ".  .  G1j .   .  G1j .  .    .  .  G1j .   .  G1j .  .";
constexpr std::string_view kStabE = ".  .  E1j .   .  E1j .  .    .  .  E1j .   .  E1j .  .";
constexpr std::string_view kStabEm = ".  .  E1m .   .  E1m .  .    .  .  E1m .   .  E1m .  .";
constexpr std::string_view kStabDm = ".  .  D2m .   .  D2m .  .    .  .  D2m .   .  D2m .  .";
// The drop's first bar: a crash on the downbeat, then the stabs.
constexpr std::string_view kCrashStabF = "c  .  F1j .   .  F1j .  .    .  .  F1j .   .  F1j .  .";
// The crash sits in the chord channel because row 0 of the drum channel is taken by a kick with
// its marker. The stab on row 2 then takes the channel over.
constexpr std::string_view kCrashStabDm = "c  .  D2m .   .  D2m .  .    .  .  D2m .   .  D2m .  .";
// Pad swells: a quiet start and a volume slide up.
constexpr std::string_view kPadAm = "A1:C04 .:A20 .:A20 .:A10   . . . .   . . . .   . . . .";
// C04 starts at volume 4, and a slide acts on each tick of its row but the first. At speed 7 that
// is six ticks: 4, then 16, 28 and 34 after the two A20 rows and the A10 row. At speed 6, as in
// pattern 17, it is five ticks, and the swell ends at 29.
constexpr std::string_view kPadF = "F1:C04 .:A20 .:A20 .:A10   . . . .   . . . .   . . . .";
constexpr std::string_view kPadC = "C2:C04 .:A20 .:A20 .:A10   . . . .   . . . .   . . . .";
constexpr std::string_view kPadG = "G1:C04 .:A20 .:A20 .:A10   . . . .   . . . .   . . . .";

// ---- Lead (channel 3, instrument l; q pluck, e bell) ------------------------------------
// The intro's bell and pluck figures.
constexpr std::string_view kBellAm = "E3e .  .  .   B2e .  .  .    C3e .  .  .   E3e:EB9 . . .";
// One bell note a beat, the fourth softened by 9 as it starts (EB9).
constexpr std::string_view kBellF = "F3e .  .  .   C3e .  .  .    A2e .  .  .   C3e:EB9 . . .";
constexpr std::string_view kBellC = "G3e .  .  .   E3e .  .  .    C3e .  .  .   E3e:EB9 . . .";
constexpr std::string_view kBellG = "D3e .  .  .   B2e .  .  .    G2e .  .  .   B2e:EB9 . . .";
constexpr std::string_view kArpAm = "A2q .  E2q .   C3q .  E2q .   A2q .  E2q .   C3q .  E2q .";
// A four-note figure played twice, one note every second row, made of the notes of the bar's
// chord.
constexpr std::string_view kArpF = "A2q .  F2q .   C3q .  F2q .   A2q .  F2q .   C3q .  F2q .";
constexpr std::string_view kArpC = "G2q .  E2q .   C3q .  E2q .   G2q .  E2q .   C3q .  E2q .";
constexpr std::string_view kArpG = "G2q .  D2q .   B2q .  D2q .   G2q .  D2q .   B2q .  D2q .";
// Part 2's song melody, two phrases over Am F C G.
constexpr std::string_view kSongA1 = "E2 .  .  .    A2 .  B2 .    C3 .  .  .    .:444 . . .";
// With no note in the cell, 444 adds vibrato to the note already sounding. A command lasts for its
// own row only, so the dots after it let the note ring on plain.
constexpr std::string_view kSongA2 = "A2 .  .  .    C3 .  .  .    .:444 . . .   A2 .  G2 .";
constexpr std::string_view kSongA3 = "G2 .  .  .    E2 .  .  .    .:444 . . .   C2 .  D2 .";
constexpr std::string_view kSongA4 = "D2 .  .  .    B1 .  .  .    D2 .  .  .    .:444 . . .";
constexpr std::string_view kSongB1 = "E2 .  .  .    A2 .  B2 .    C3 .  .  .    D3 .  .  .";
constexpr std::string_view kSongB2 = "E3 .  .  .    .:444 . . .   D3 .  C3 .    A2 .  .  .";
constexpr std::string_view kSongB3 = "G2 .  .  .    C3 .  .  .    E3 .  .  .    .:444 . D3 .";
// A note with a 3xx command is not struck anew: it is the target that the sounding D3 slides
// towards, here by up to 16 period units a tick, during this one row.
constexpr std::string_view kSongB4 = "D3 .  .  .    .:444 . . .   .:602 . . .   B2:310 . . .";
// The main theme at speed 6.
constexpr std::string_view kThemeA1 = "E3 .  .  .    E3 .  D3 .    C3 .  .  .    D3 .  E3 .";
// In ProTracker a zero digit in the vibrato command keeps the channel's last value. 404 thus sets
// depth 4 and takes its speed from the 444 played earlier, in the song melody of patterns 2 and 3.
constexpr std::string_view kThemeA2 = "C3 .  .  .    A2 .  .  .    .:404 . . .   G2 .  A2 .";
constexpr std::string_view kThemeA3 = "G2 .  .  .    E3 .  .  .    D3 .  C3 .    D3 .  .  .";
// 602 carries the vibrato on while lowering the volume by 2 a tick. At speed 6 that is 2 x 5 = 10
// units, once, on this row.
constexpr std::string_view kThemeA4 = "B2 .  .  .    G2 .  .  .    .:404 . . .   .:602 . . .";
constexpr std::string_view kThemeB2 = "F3 .  .  .    E3 .  .  .    C3 .  .  .    A2 .  C3 .";
constexpr std::string_view kThemeB3 = "D3 .  .  .    .:404 . . .   B2 .  .  .    G2 .  B2 .";
constexpr std::string_view kThemeB4 = "G#2 . .  .    .:404 . . .   B2:308 . . .  .:602 . . .";
constexpr std::string_view kThemeC1 = "F3 .  .  .    E3 .  D3 .    A2 .  .  .    D3 .  E3 .";
constexpr std::string_view kThemeC2 = "C3 .  .  .    A2 .  .  .    E2 .  A2 .    C3 .  E3 .";
constexpr std::string_view kThemeC3 = "F3 .  .  .    E3 .  C3 .    A2 .  C3 .    F3 .  .  .";
constexpr std::string_view kThemeC4 = "E3 .  .  .    D3 .  B2 .    G#2 . .  .    .:404 . . .";
// The drop's hook over F G Em Am, and its answer over Dm Am F G.
constexpr std::string_view kHook1 = "A2 .  C3 .    F3 .  .  .    E3 .  .  .    C3 .  A2 .";
constexpr std::string_view kHook2 = "B2 .  D3 .    G3 .  .  .    F3 .  .  .    D3 .  B2 .";
constexpr std::string_view kHook3 = "G2 .  B2 .    E3 .  .  .    D3 .  .  .    B2 .  G2 .";
constexpr std::string_view kHook4 = "A2 .  .  .    C3 .  .  .    E3 .  .  .    .:404 . . .";
// Used where an answer follows (patterns 12 and 15): it climbs to A3 and fades. kHook4 stands
// where the hook comes round again.
constexpr std::string_view kHook4b = "A2 .  C3 .    E3 .  A3 .    .:404 . . .   .:602 . . .";
// The hook's second time, climbing an octave higher.
constexpr std::string_view kHookHigh1 = "A2 .  C3 .    F3 .  A3 .    G3 .  F3 .    E3 .  C3 .";
// B3 is the top of the classic module range of three octaves, C1 to B3, so this line cannot be
// transposed any higher. The climb covers two bars; the patterns using it return to kHook3 for the
// third.
constexpr std::string_view kHookHigh2 = "B2 .  D3 .    G3 .  B3 .    A3 .  G3 .    F3 .  D3 .";
constexpr std::string_view kAnswer1 = "F3 .  .  .    D3 .  .  .    A2 .  .  .    D3 .  F3 .";
constexpr std::string_view kAnswer2 = "E3 .  .  .    C3 .  .  .    A2 .  .  .    C3 .  E3 .";
constexpr std::string_view kAnswer3 = "F3 .  .  .    A3 .  .  .    G3 .  F3 .    E3 .  C3 .";
constexpr std::string_view kAnswer4 = "D3 .  .  .    .:404 . . .   B2 .  .  .    D3:304 . . .";

// A riser over the last bar before a drop, its pitch bending up all the way.
constexpr std::string_view kRiser =
    "C1r:101 .:101 .:101 .:101  .:101 .:101 .:101 .:101  .:101 .:101 .:101 .:101  .:101 .:101 "
    ".:101 .:101";

// Each string holds the four bars of one channel. MakeSoundtrackSong passes them on in this order,
// which makes them channels 0 to 3.
struct PatternText {
  std::string drums, bass, chords, lead;
};

// The index in the returned vector is the number kOrders refers to, so a pattern inserted in the
// middle renumbers those after it. Timing hangs on two commands: F07 on the first row and F06 on
// row 16 of pattern 6. That gives 6 x 64 + 16 = 400 rows of 7 ticks, 2,800 in all; the 368 rows
// left before order position 12 take 6 ticks each, 2,208 more, so the drop starts at tick 5,008.
std::vector<PatternText> Patterns() {
  std::vector<PatternText> p;
  // 0: the flight begins: a boom, pad swells, a bell figure; speed 7.
  p.push_back(
      {Bars({"F1u:F07 . . .  . . . .  . . . .  . . . .", kRest, kRest,
             ".  .  .  .    .  .  .  .    .  .  .  .    .  F2v .  ."}),
       Bars({"A1:C18 . . .  . . . .  . . . .  . . . .", "F1:C18 . . .  . . . .  . . . .  . . . .",
             "C2:C18 . . .  . . . .  . . . .  . . . .", "G1:C18 . . .  . . . .  . . . .  . . . ."}),
       Bars({kPadAm, kPadF, kPadC, kPadG}), Bars({kBellAm, kBellF, kBellC, kBellG})});
  // 1: hats and a plucked arpeggio; at row 48 part 1 ends on a crash and the beat starts.
  p.push_back(
      {Bars({kGhostHats, kEighthHats, kEighthHats,
             "c:801 . . .  k  .  h  .    k  .  h  .    k  s  s  s"}),
       Bars({"A1:C20 . . .  . . . .  . . . .  . . . .", "F1:C20 . . .  . . . .  . . . .  . . . .",
             "C2:C20 . . .  . . . .  . . . .  . . . .", kBassGOct}),
       Bars({kPadAm, kPadF, kPadC, kPadG}), Bars({kArpAm, kArpF, kArpC, kArpG})});
  // 2: part 2's first pages turn on the crashes of rows 0, 16, 32, 48 and 62.
  p.push_back({Bars({"c:802 . . .  s  .  h  .    k  .  h  .    s  .  h  h",
                     "c:803 . . .  s  .  h  k    .  k  h  .    s  .  h  h",
                     "c:804 . . .  s  .  h  .    k  .  h  .    s  .  h  h",
                     "c:805 . . .  s  .  h  k    .  k  h  .    s  .  c:806 ."}),
               Bars({kBassAmOct, kBassFOct, kBassCOct, kBassGOct}),
               Bars({kStabAm, kStabF, kStabC, kStabG}),
               Bars({kSongA1, kSongA2, kSongA3, kSongA4})});
  // 3: pages on rows 16 and 40.
  p.push_back({Bars({kBeat, "c:807 . . .  s  .  h  k    .  k  h  .    s  .  h  h",
                     "k  .  h  .    s  .  h  .    c:808 . h .  s  .  h  h", kBeatFill}),
               Bars({kBassAmOct, kBassFOct, kBassCOct, kBassGOct}),
               Bars({kStabAm, kStabF, kStabC, kStabG}),
               Bars({kSongB1, kSongB2, kSongB3, kSongB4})});
  // 4: pages on rows 0 and 16, then a break hit on 40, 52 and 60 (the end of part 2).
  p.push_back({Bars({"c:809 . . .  s  .  h  .    k  .  h  .    s  .  h  h",
                     "c:80A . . .  s  .  h  k    .  k  h  .    s  .  h  h",
                     "k  .  h  .    s  .  h  .    c:80B . . .  .  .  .  .",
                     ".  .  .  .    c:80C . . .  .  .  .  .    u:80D . . ."}),
               Bars({kBassAmOct, kBassFOct, "C2 .  C3 .    C2 .  C3 .    C1 .  .  .    .  .  .  .",
                     ".  .  .  .    G1 .  .  .    .  .  .  .    A1:201 .:201 .:201 ."}),
               Bars({kStabAm, kStabF, "C2j .  .  .   .  .  C2j .    C2j .  .  .   .  .  .  .",
                     ".  .  .  .    G1j .  .  .   .  .  .  .    A1:C04 .:A20 .:A20 .:A10"}),
               Bars({"E3 .  .  .    D3 .  C3 .    D3 .  .  .    E3 .  .  .", kThemeB2,
                     "G2 .  .  .    .:404 . . .   C3 .  .  .    .:404 . . .",
                     ".  .  .  .    B2 .  .  .    .:602 . . .   A2 .:404 . ."})});
  // 5: part 3 opens on a breakdown: pads, a low bass, the bell, ghost hats.
  p.push_back(
      {Bars({kGhostHats, kGhostHats, kGhostHats, kEighthHats}),
       Bars({"A1:C24 . . .  . . . .  . . . .  . . . .", "F1:C24 . . .  . . . .  . . . .  . . . .",
             "C2:C24 . . .  . . . .  . . . .  . . . .", "G1:C24 . . .  . . . .  . . . .  . . . ."}),
       Bars({kPadAm, kPadF, kPadC, kPadG}), Bars({kBellAm, kBellF, kBellC, kBellG})});
  // 6: one more bar at speed 7, then speed 6 and a build over an A pedal.
  p.push_back(
      {Bars({kGhostHats, "k:F06 . . .  k  .  .  .    k  .  .  .    k  .  .  .",
             "k  .  .  .    k  .  .  .    k  .  s  .    k  .  s  .", kSnareRise}),
       Bars({"A1:C24 . . .  . . . .  . . . .  . . . .", kBassPedalA, kBassPedalA,
             "A1 .  A2 .    A1 .  A2 .    A1 A2 A1 A2   A1 A2 A1 A2"}),
       Bars({"F1:C04 .:A20 .:A20 .:A10   . . . .   . . . .   . . . .",
             "A1:C20 . . .  . . . .  .:A10 . . .  .:A10 . . .",
             "C2:C30 . . .  . . . .  . . . .  . . . .", "G1:C38 . . .  . . . .  . . . .  ^ . . ."}),
       Bars({kRest, kRest, kRest, kRiser})});
  // 7: the main theme at speed 6.
  p.push_back(
      {Bars({"c  .  .  .    s  .  h  .    k  .  h  .    s  .  h  h", kBeatPush, kBeat, kBeatOpen}),
       Bars({kBassAm, kBassF, kBassC, kBassG}), Bars({kStabAm, kStabF, kStabC, kStabG}),
       Bars({kThemeA1, kThemeA2, kThemeA3, kThemeA4})});
  // 8: its answer, ending on E major.
  p.push_back({Bars({kBeat, kBeatPush, kBeat, kBeatFill}), Bars({kBassAm, kBassF, kBassG, kBassE}),
               Bars({kStabAm, kStabF, kStabG, kStabE}),
               Bars({kThemeA1, kThemeB2, kThemeB3, kThemeB4})});
  // 9: the theme over Dm Am F G with a tom fill.
  p.push_back({Bars({kBeat, kBeatPush, kBeat, kTomFill}), Bars({kBassDm, kBassAm, kBassF, kBassG}),
               Bars({kStabDm, kStabAm, kStabF, kStabG}),
               Bars({kThemeC1, kThemeC2, kThemeC3, kThemeC4})});
  // 10: the build into the drop: kicks, then snares, a riser, silence on the last rows.
  p.push_back({Bars({kQuarterKick, kQuarterKick, kKickSnare8, kSnareRise}),
               Bars({kBassPedalF, kBassPedalF, kBassPedalG,
                     "G1 G1 G1 G1   G1 G1 G1 G1   G1 G1 G1 G1   G1 G1 ^  ."}),
               Bars({"F1:C20 . . .  . . . .  .:A10 . . .  .:A10 . . .", kRest,
                     "G1:C28 . . .  . . . .  . . . .  . . . .",
                     ".  .  .  .  . . . .  .:A10 . . .  ^ . . ."}),
               Bars({kRest, kRest, kRest, kRiser})});
  // 11..16: the drop; the first pulse of part 3 falls on the double kick of its row 0.
  p.push_back(
      {Bars({"k:810 k h .  s  .  h  .    k  .  h  .    s  .  h  h", kBeatPush, kBeat, kBeatOpen}),
       Bars({kBassF, kBassG, kBassEm, kBassAm}), Bars({kCrashStabF, kStabG, kStabEm, kStabAm}),
       Bars({kHook1, kHook2, kHook3, kHook4})});
  // Row 0 of patterns 11, 12 and 13 carries the markers 810, 811 and 812. These patterns stand at
  // order positions 12 to 14 and again at 21 to 23, so each marker occurs twice in the song. The
  // looping patterns 7, 8 and 21 carry none.
  p.push_back({Bars({"k:811 k h .  s  x  h  .    k  .  h  .    s  .  h  h",
                     "k  .  h  .    s  .  h  .    k  k  h  .    s  .  h  h", kBeat, kBeatOpen}),
               Bars({kBassF, kBassG, kBassEm, kBassAm}),
               Bars({kCrashStabF, kStabG, kStabEm, kStabAm}),
               Bars({kHook1, kHook2, kHook3, kHook4b})});
  // A cell has room for one command, so a hit that carries a marker cannot set its volume as well.
  // The harmony moves here from F G Em Am to Dm Am F G, which the answer melody is written for.
  p.push_back({Bars({"k:812 k h .  s  x  h  .    k  .  h  .    s  .  h  h",
                     "k  .  h  .    s  k  h  k    k  .  h  .    s  .  h  h", kBeat, kBeatFill}),
               Bars({kBassDm, kBassAm, kBassF, kBassG}),
               Bars({kCrashStabDm, kStabAm, kStabF, kStabG}),
               Bars({kAnswer1, kAnswer2, kAnswer3, kAnswer4})});
  // The second half of the drop starts without marker or crash, so its chords use the plain
  // kStabF. An `x` on row 17 follows the kick directly.
  p.push_back(
      {Bars({kBeat, "k  x  h  .    s  .  h  .    k  .  h  .    s  .  h  h", kBeat, kBeatOpen}),
       Bars({kBassF, kBassG, kBassEm, kBassAm}), Bars({kStabF, kStabG, kStabEm, kStabAm}),
       Bars({kHookHigh1, kHookHigh2, kHook3, kHook4})});
  // Same chords and bass as the pattern before; the `x` moves to row 21, and the lead ends on
  // kHook4b to lead into the answer.
  p.push_back(
      {Bars({kBeat, "k  .  h  .    s  x  h  .    k  .  h  .    s  .  h  h", kBeat, kBeatOpen}),
       Bars({kBassF, kBassG, kBassEm, kBassAm}), Bars({kStabF, kStabG, kStabEm, kStabAm}),
       Bars({kHookHigh1, kHookHigh2, kHook3, kHook4b})});
  // Bass and lead are those of pattern 13. The last bar places an `x` on rows 57 and 59, then four
  // snares on rows 60 to 63.
  p.push_back(
      {Bars({kBeat, kBeatPush, kBeat, "k  .  h  .    s  .  h  .    k  x  .  x    s  s  s  s"}),
       Bars({kBassDm, kBassAm, kBassF, kBassG}), Bars({kStabDm, kStabAm, kStabF, kStabG}),
       Bars({kAnswer1, kAnswer2, kAnswer3, kAnswer4})});
  // 17: a second breakdown: bass and pad, the plucked arpeggio, ghost hats.
  p.push_back({Bars({kGhostHats, kEighthHats, kGhostHats, kEighthHats}),
               Bars({kBassAmOct, kBassFOct, kBassCOct, kBassGOct}),
               Bars({kPadAm, kPadF, kPadC, kPadG}), Bars({kArpAm, kArpF, kArpC, kArpG})});
  // 18: a build whose snare rolls from row 60 ...
  p.push_back({Bars({kQuarterKick, kQuarterKick, kKickSnare8,
                     "k  .  s  .    k  .  s  .    k  s  k  s    s  s  s  s"}),
               Bars({kBassPedalF, kBassPedalF, kBassPedalG, kBassPedalG}),
               Bars({"F1:C20 . . .  . . . .  .:A10 . . .  .:A10 . . .", kRest,
                     "G1:C28 . . .  . . . .  . . . .  . . . .", kRest}),
               Bars({kRest, kRest, kRest, kRiser})});
  // 19: ... through the downbeat to row 8, a gap, and the groove back on row 16.
  p.push_back({Bars({"s:C30 s:C34 s:C38 s:C3C  s s s s  s . . .  . . . .",
                     "c  .  h  .    s  .  h  k    .  k  h  .    s  .  h  h", kBeat, kBeatOpen}),
               Bars({kRest, kBassF, kBassG, kBassAm}),
               Bars({"c . . .  . . . .  . . . .  . . . .", kStabF, kStabG, kStabAm}),
               Bars({kRest, kHook1, kHook2, kHook4})});
  // 20: the theme once more, with a hit on row 50, leading into the loop.
  p.push_back(
      {Bars({kBeat, kBeatPush, kBeat, "k  .  c  .    .  .  .  .    .  .  .  .    s  s  s  s"}),
       Bars({kBassAm, kBassF, kBassC, "G1 .  G1 .    .  .  .  .    .  .  .  .    G1 G1 G1 G1"}),
       Bars({kStabAm, kStabF, kStabC, ".  .  G1j .   .  .  .  .    .  .  .  .    .  .  .  ."}),
       Bars({kThemeA1, kThemeA2, kThemeA3,
             "B2 .  .  .    .:404 . . .   .:602 . . .   .  .  .  ."})});
  // 21: the loop's last pattern: the Dm theme, ending with a jump back to order position 30.
  p.push_back({Bars({kBeat, kBeatPush, kBeat, kTomFill}), Bars({kBassDm, kBassAm, kBassF, kBassG}),
               Bars({kStabDm, kStabAm, kStabF, kStabG}),
               Bars({kThemeC1, kThemeC2, kThemeC3,
                     "E3 .  .  .    D3 .  B2 .    G#2 . .  .    .:404 . . .:B1E"})});
  // Pattern 21 has the notes of pattern 9 and differs by the jump alone. It needs its own number
  // because pattern 9, at order position 10, has to run on into the build. B1E is hexadecimal for
  // position 30, the value of kSoundtrackLoopStart, and the two have to change together. It sits
  // on row 63 so that all 64 rows play before the jump.
  return p;
}

// Order positions 21..26 replay the drop of 12..17; 30..33 loop.
constexpr std::uint8_t kOrders[kSoundtrackSongLength] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  7,  9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 11, 12, 13, 14, 15, 16, 7, 8,  20, 7,  8,  7,  21};

}  // namespace

// The last argument of ParseTrack is the instrument letter for notes that name none: `b` for bass,
// `p` for the pad, `l` for lead. Drums pass 0, since their cells each carry a letter. `samples`
// should be the list later given to WriteModule, so that cells and sample data agree.
Song MakeSoundtrackSong(const std::vector<ModuleSample>& samples) {
  Song song;
  song.title = "tidemark invitation";
  for (const PatternText& t : Patterns()) {
    song.patterns.push_back({ParseTrack(t.drums, samples, 0), ParseTrack(t.bass, samples, 'b'),
                             ParseTrack(t.chords, samples, 'p'), ParseTrack(t.lead, samples, 'l')});
  }
  // kOrders is sized by kSoundtrackSongLength. Too many entries do not compile, but too few do:
  // the rest become 0, and pattern 0 would play there, setting speed 7 again.
  song.orders.assign(std::begin(kOrders), std::end(kOrders));
  // 127 is the value ProTracker customarily stores in this byte. The repeat does not come from it
  // but from the jump command in pattern 21.
  song.restart = 127;
  return song;
}

std::vector<std::uint8_t> MakeSoundtrack() {
  const std::vector<ModuleSample> samples = MakeModuleSamples();
  return WriteModule(MakeSoundtrackSong(samples), samples);
}

}  // namespace tidemark::tools
