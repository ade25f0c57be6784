#pragma once
// Glyphs of one font, rasterised by FreeType on first use into a single-channel texture atlas.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Math.h"

namespace engine::display {

struct Glyph {
    Vector2 uvMin{0.f}, uvMax{0.f};
    Vector2 size{0.f};     // pixels at the atlas size
    Vector2 bearing{0.f};  // from the pen on the baseline to the top-left corner, pixels, y up
    float advance = 0;
    bool drawn = false;    // has pixels (a space has none)
};

class FontAtlas {
public:
    static constexpr int kAtlasSize = 2048;
    static constexpr int kGlyphPixels = 48;  // rasterised size; texts scale from it

    // The first of the fonts that opens; without one texts are not drawn (a warning says so).
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool loaded() const { return face_ != nullptr; }
    // The glyph of a code point; nullopt when the font has none or the atlas is full.
    const Glyph* Find(char32_t codePoint);
    float ascender() const { return ascender_; }
    float lineHeight() const { return lineHeight_; }
    GLuint texture() const { return texture_; }
    // The atlas's white texel block, for plain rectangles.
    Vector2 whiteUv() const { return Vector2(1.f / kAtlasSize); }

    // The font files tried in order: $PACKHUNT_FONT first, then the CJK font of Debian's fonts-noto-cjk.
    static std::vector<std::filesystem::path> Candidates();

private:
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    GLuint texture_ = 0;
    int penX_ = 4, penY_ = 4, rowHeight_ = 0;
    float ascender_ = 0, lineHeight_ = 0;
    std::unordered_map<char32_t, std::optional<Glyph>> glyphs_;
};

inline constexpr char32_t kReplacement = U'\uFFFD';
// Decodes one UTF-8 code point at `i` (below text.size()), moving `i` past it; a bad or cut-off sequence gives
// U+FFFD and moves one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& i);

}  // namespace engine::display
