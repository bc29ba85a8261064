// The US keyboard layout: the character each key types, for scan code set 1 make codes
// 0x00-0x39, plain and with shift (0 where a key types none). The BIOS keyboard handler
// translates with it; the hosts' key scripts look up the key that types a character.
#pragma once

#include <cstdint>

namespace tidemark::platform {

inline constexpr std::uint8_t kUsLayoutSize = 0x3A;
// The keys before the keypad's star (0x37), left alt and space.
inline constexpr std::uint8_t kUsTypewriterKeys = 0x36;

inline constexpr char kUsPlain[kUsLayoutSize + 1] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
inline constexpr char kUsShifted[kUsLayoutSize + 1] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";

}  // namespace tidemark::platform
