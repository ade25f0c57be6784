/*
 * Saves and loads RGBA pictures through libpng's simplified API, reporting failure as a message
 * instead of throwing on libpng errors. Writing goes to a temporary file that is then renamed over
 * the target, so an unfinished picture never stands under the final name.
 */
#include "engine/display/PngFile.h"

#include <png.h>

#include <system_error>

namespace engine::display {

std::optional<std::string> WritePng(const std::filesystem::path& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return "screenshot " + path.string() + ": the image is empty";
    // The temporary file sits in the target's directory, so the rename stays within one file
    // system.
    const std::filesystem::path temporary = path.string() + ".tmp";
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, top first, which the size check above has
    // ensured.
    if (!png_image_write_to_file(&png, temporary.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        std::string message = "cannot write the screenshot " + path.string() + ": " + png.message;
        png_image_free(&png);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return message;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) return "cannot write the screenshot " + path.string() + ": " + ec.message();
    return std::nullopt;
}

std::optional<std::string> ReadPng(const std::filesystem::path& path, RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return "cannot read the picture " + path.string() + ": " + png.message;
    // Reading the header sets the file's own format, so RGBA is chosen after it and before
    // PNG_IMAGE_SIZE, which depends on it: 2 × 2 pixels take 16 bytes.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    // The image is already resized here, so after a failure its contents must not be used.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::string message = "cannot read the picture " + path.string() + ": " + png.message;
        png_image_free(&png);
        return message;
    }
    return std::nullopt;
}

}  // namespace engine::display
