/*
 * Converts help text to roff in a single pass over its lines. Indentation, a trailing colon and a
 * few flags carried from line to line decide whether a line opens a section, opens a tagged entry,
 * continues one or belongs to a paragraph. Help text is escaped by RoffText on its way out, except
 * section titles, which are put in capitals and quoted. The lines are views into the caller's
 * text, which must stay alive during the call.
 */
#include "packaging/man_page.h"

#include <cctype>
#include <vector>

namespace tidemark::packaging {
namespace {

// For a line of blanks only, or an empty one, the result equals the line's size; ManPage uses that
// as its test for blank lines.
std::size_t Indent(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

std::string Upper(std::string_view text) {
  std::string out;
  for (const char c : text) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // The last line has no newline. Without this exit `end + 1` would wrap to 0, nothing would be
    // removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out.push_back(c);
    }
  }
  // roff takes a dot or quote in the first column as a request, so the zero-width \& goes before
  // it: ".cfg" becomes "\&.cfg". Just the start of the string is checked, so callers pass one line
  // at a time.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ManPage(std::string_view help, const ManInfo& info) {
  std::string out = ".TH " + Upper(info.name) + " " + info.section + " \"\" \"" + info.version +
                    "\" \"" + info.manual + "\"\n";
  out += ".SH NAME\n" + RoffText(info.name) + " \\- " + RoffText(info.summary) + "\n";
  std::vector<std::string_view> lines = Lines(help);
  std::size_t i = 0;
  if (i < lines.size() && lines[i].rfind("usage: ", 0) == 0) {
    out += ".SH SYNOPSIS\n" + RoffText(lines[i].substr(7)) + "\n";
    ++i;
  }
  out += ".SH DESCRIPTION\n";
  bool in_heading = false;  // under a "Heading:" line every two-space line is an entry
  bool in_item = false;
  bool options_started = false;
  bool paragraph = false;
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t indent = Indent(line);
    // This test comes first because the ones below read line.back() and, at indent 2, line[2];
    // both exist once the line has a character that is not a blank.
    if (indent == line.size()) {  // blank
      in_item = false;
      paragraph = false;
      continue;
    }
    if (indent == 0 && line.back() == ':') {
      std::string_view title = line.substr(0, line.size() - 1);
      // A title is cut at its first comma: "Keys, while playing:" becomes the section KEYS.
      if (const std::size_t comma = title.find(','); comma != std::string_view::npos) {
        title = title.substr(0, comma);
      }
      out += ".SH \"" + Upper(title) + "\"\n";
      in_heading = true;
      in_item = false;
      continue;
    }
    // An option line has its text after a gap of two blanks or on the lines below, further
    // in; a line of text that happens to start with an option's name has neither.
    const bool option =
        indent == 2 && line[2] == '-' &&
        (line.find("  ", 2) != std::string_view::npos ||
         (i + 1 < lines.size() && Indent(lines[i + 1]) > 2 && Indent(lines[i + 1]) < lines[i + 1].size()));
    if (option || (in_heading && indent == 2)) {
      // The OPTIONS section is opened once, by the first option before any heading. Options under
      // a heading stay in that heading's section.
      if (option && !options_started && !in_heading) {
        out += ".SH OPTIONS\n";
        options_started = true;
      }
      // The tag ends at the first gap of two blanks; the text after it starts the entry.
      std::string_view rest = line.substr(2);
      std::string_view tag = rest;
      std::string_view text;
      // "  --rate N  output rate" gives the tag "--rate N" and the text "output rate"; single
      // blanks stay in the tag.
      if (const std::size_t gap = rest.find("  "); gap != std::string_view::npos) {
        tag = rest.substr(0, gap);
        text = rest.substr(gap);
        text.remove_prefix(Indent(text));
      }
      out += ".TP\n.B " + RoffText(tag) + "\n";
      if (!text.empty()) out += RoffText(text) + "\n";
      in_item = true;
      continue;
    }
    const std::string_view text = line.substr(indent);
    // A blank line ends the entry, so an indented line after one starts a paragraph instead.
    if (in_item && indent > 2) {
      out += RoffText(text) + "\n";
      continue;
    }
    in_item = false;
    if (!paragraph) out += ".PP\n";
    paragraph = true;
    out += RoffText(text) + "\n";
  }
  out += info.extra;
  return out;
}

}  // namespace tidemark::packaging
