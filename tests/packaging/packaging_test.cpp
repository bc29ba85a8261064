/*
 * Checks the man pages made from the programs' help texts, first as strings and then as installed
 * files. ManPage is compared with a complete expected page for a small help text, then searched
 * for the options of both real programs. The install test runs cmake into a staging directory
 * under the build tree and examines the result with the system's own tools through Shell, which
 * folds output, error messages and failure into one string.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "modplayer/mod_options.h"
#include "packaging/man_page.h"
#include "runner/options.h"

namespace tidemark::packaging {
namespace {

// `extra` is already roff and closes the page unchanged, unlike the help text, whose special
// characters are escaped.
const ManInfo kInfo{.name = "prog", .section = "1", .summary = "does things", .version = "prog 1",
                    .manual = "User Commands", .extra = ".SH SEE ALSO\nnothing\n"};

TEST(ManPage, EachPartOfAHelpTextInItsPlace) {
  // Covers the layouts that are easy to misread: an option too long for its column, with its text
  // below; text that itself looks like an option; a heading with a comma, cut to "KEYS"; entries
  // without a dash; and a line starting with a dot.
  const std::string help =
      "usage: prog [-x] FILE\n"
      "\n"
      "Does things to FILE,\n"
      "well.\n"
      "\n"
      "  --long-option-name VALUE\n"
      "                        its text, on the line below\n"
      "                        and the next\n"
      "  --short N             text beside it\n"
      "  -h, --help            this text\n"
      "  --flag  and a line of text that starts like an option\n"
      "\n"
      "Keys, when it runs:\n"
      "  F1                    help\n"
      "  0  zero\n"
      "     more about zero\n"
      ".dot and back\\slash\n";
  // Hyphens in option names become \-, a leading dot gets \& in front so that roff does not take
  // it for a request, and a backslash becomes \e.
  const std::string expected =
      ".TH PROG 1 \"\" \"prog 1\" \"User Commands\"\n"
      ".SH NAME\nprog \\- does things\n"
      ".SH SYNOPSIS\nprog [\\-x] FILE\n"
      ".SH DESCRIPTION\n.PP\nDoes things to FILE,\nwell.\n"
      ".SH OPTIONS\n"
      ".TP\n.B \\-\\-long\\-option\\-name VALUE\nits text, on the line below\nand the next\n"
      ".TP\n.B \\-\\-short N\ntext beside it\n"
      ".TP\n.B \\-h, \\-\\-help\nthis text\n"
      ".TP\n.B \\-\\-flag\nand a line of text that starts like an option\n"
      ".SH \"KEYS\"\n"
      ".TP\n.B F1\nhelp\n"
      ".TP\n.B 0\nzero\nmore about zero\n"
      ".PP\n\\&.dot and back\\eslash\n"
      ".SH SEE ALSO\nnothing\n";
  EXPECT_EQ(ManPage(help, kInfo), expected);
}

// Both programs' pages hold every option their --help lists, as a tagged paragraph.
TEST(ManPage, TheProgramsPagesHoldEveryOptionOfTheirHelp) {
  for (const std::string& help : {runner::HelpText(), std::string(modplayer::ModUsage())}) {
    const std::string page = ManPage(help, kInfo);
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    int options = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // With position 0, rfind only tests for the prefix.
      if (line.rfind("  -", 0) != 0) continue;
      // The search starts after the two-space indent, so the first double space found is the one
      // between the option and its text. In "  --short N      text" that leaves the tag "--short
      // N".
      const std::size_t gap = line.find("  ", 2);
      const bool text_below = i + 1 < lines.size() && lines[i + 1].rfind("   ", 0) == 0;
      if (gap == std::string::npos && !text_below) continue;  // text that starts with "--"
      const std::string tag = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      ++options;
      EXPECT_NE(page.find(".TP\n.B " + RoffText(tag) + "\n"), std::string::npos) << tag;
    }
    // Guards the loop above: if the help layout changed so that no line was recognized, the page
    // checks would pass without testing anything.
    EXPECT_GT(options, 5);
  }
}

// Standard error is merged into the result, and a non-zero exit or a death by signal appends
// "[failed]". An empty string therefore means the command succeeded and printed nothing.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "\n[failed]";
  return out;
}

TEST(Install, ProgramsManPagesDesktopEntryAndIcon) {
  const std::filesystem::path stage = std::filesystem::path(TIDEMARK_BINARY_DIR) / "install-stage";
  // Clears the files of an earlier run, which could otherwise hide that something is no longer
  // installed.
  std::filesystem::remove_all(stage);
  const std::string installed =
      Shell("cmake --install " + std::string(TIDEMARK_BINARY_DIR) + " --prefix " + stage.string());
  ASSERT_EQ(installed.find("[failed]"), std::string::npos) << installed;
  for (const char* file : {"bin/tidemark", "bin/tidemark-mod", "share/man/man6/tidemark.6",
                           "share/man/man1/tidemark-mod.1", "share/applications/tidemark.desktop",
                           "share/icons/hicolor/256x256/apps/tidemark.png"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(stage / file)) << file;
  }
  const std::string validated =
      Shell("desktop-file-validate " + (stage / "share/applications/tidemark.desktop").string());
  // Even a warning from the validator counts as a failure here, since the output must be empty.
  EXPECT_EQ(validated, "");
  // The pages as man shows them, with its warnings on: the same options as --help.
  const std::string page =
      Shell("MANWIDTH=100 man --warnings -l " + (stage / "share/man/man6/tidemark.6").string());
  // man's warnings arrive in the same string as the page, so the page text itself must not contain
  // the word "warning" either. The fixed MANWIDTH keeps line breaks, and with them the phrases
  // searched for, independent of the terminal.
  EXPECT_EQ(page.find("[failed]"), std::string::npos) << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
  for (const char* text : {"--record FILE.mkv|FILE.mp4", "--cache-dir DIR", "EXIT STATUS", "F12"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  const std::string mod =
      Shell("MANWIDTH=100 man --warnings -l " + (stage / "share/man/man1/tidemark-mod.1").string());
  EXPECT_NE(mod.find("--path gus|sb"), std::string::npos) << mod;
  // The installed program runs from there.
  EXPECT_NE(Shell((stage / "bin/tidemark").string() + " --version").find("tidemark"), std::string::npos);
}

}  // namespace
}  // namespace tidemark::packaging
