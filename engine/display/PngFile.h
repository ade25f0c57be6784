#pragma once
// Writes an RGBA image to a PNG file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::display {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, 4 bytes a pixel
};

// An error message naming the file, or nullopt on success. The file is written in full or not at all.
std::optional<std::string> WritePng(const std::filesystem::path& path, const RgbaImage& image);
// Reads a PNG file as RGBA; an error message naming the file on failure.
std::optional<std::string> ReadPng(const std::filesystem::path& path, RgbaImage& image);

}  // namespace engine::display
