# Writes a C++ source holding the bytes of IN as tidemark::data::SYMBOL.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" len)
math(EXPR count "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <cstdint>\n#include <span>\nnamespace tidemark::data {\nnamespace {\nconstexpr std::uint8_t kBytes[${count} + 1] = {\n${bytes}0};\n}\nextern const std::span<const std::uint8_t> ${SYMBOL};\nconst std::span<const std::uint8_t> ${SYMBOL}(kBytes, ${count});\n}\n")
