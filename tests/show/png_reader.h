// A PNG shot as tidemark writes it, decoded to RGB pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/png_file.h"
#include "tests/show/run_tidemark.h"

namespace tidemark::testing {

inline platform::RgbImage ReadPng(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  return platform::host::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), path.string());
}

}  // namespace tidemark::testing
