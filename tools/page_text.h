// PageText: the invitation to TIDEMARK III by VELMORA, 33 pages of at most 10 lines of at
// most 15 characters, then two empty pages and the end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidemark::tools {

using TextPage = std::vector<std::string>;

// The invitation's pages, lines as they are shown ("" an empty line).
const std::vector<TextPage>& InvitationPages();

// Encodes the pages: lines ended by 0, pages by 1, two empty pages, then 2. Throws
// std::invalid_argument naming the page when a line is longer than 15 characters, a page
// has more than 10 lines, a character has no glyph, or a page's characters could still be
// showing when its vanishing phase's PageTime runs out.
std::vector<std::uint8_t> EncodePageText(const std::vector<TextPage>& pages);

std::vector<std::uint8_t> MakePageText();

}  // namespace tidemark::tools
