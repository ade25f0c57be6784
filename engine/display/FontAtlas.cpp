/*
 * Opens a font with FreeType and packs its glyphs, as they are first asked for, into rows of one
 * OpenGL texture, and decodes UTF-8 text into the code points used as keys. A lookup goes to the
 * cache first; a miss renders the glyph, finds room at the pen, uploads the pixels and stores the
 * metrics. Failed lookups are cached too. Construction, destruction and first lookups make OpenGL
 * calls, so the context must be current for them.
 */
#include "engine/display/FontAtlas.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/services/Log.h"

namespace engine::display {

namespace {
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kSimplifiedChineseFamily = "Noto Sans CJK SC";
}  // namespace

std::vector<std::filesystem::path> FontAtlas::Candidates() {
    std::vector<std::filesystem::path> out;
    // A variable that is set but empty counts as unset.
    if (const char* custom = std::getenv("PACKHUNT_FONT"); custom && *custom) out.emplace_back(custom);
    out.emplace_back(kNotoCjk);
    return out;
}

FontAtlas::FontAtlas() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Log::Warning("display: FreeType does not start; texts are not drawn");
        return;
    }
    library_ = library;
    for (const auto& path : Candidates()) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) continue;
        // A collection holds one face per script; take the simplified Chinese one where it is there.
        for (FT_Long i = 1; i < face->num_faces; ++i) {
            FT_Face other = nullptr;
            if (FT_New_Face(library, path.c_str(), i, &other) != 0) continue;
            if (other->family_name && std::string(other->family_name) == kSimplifiedChineseFamily) {
                // The face opened first is closed before it is replaced, so one face stays open;
                // with no match, face 0 is kept.
                FT_Done_Face(face);
                face = other;
                break;
            }
            FT_Done_Face(other);
        }
        // The size must be set before the metrics are read, as they depend on it. FreeType gives
        // them in 1/64 pixel: 3072 means 48 pixels.
        FT_Set_Pixel_Sizes(face, 0, kGlyphPixels);
        face_ = face;
        ascender_ = float(face->size->metrics.ascender) / 64.f;
        lineHeight_ = float(face->size->metrics.height) / 64.f;
        break;
    }
    // Without a face the texture is still made: Find gives null for text, while rectangles can use
    // the white block.
    if (!face_) {
        Log::Warning(std::string("display: no font opens (install fonts-noto-cjk, or set PACKHUNT_FONT); texts are "
                                 "not drawn; tried ") + kNotoCjk);
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<unsigned char> blank(std::size_t(kAtlasSize) * kAtlasSize, 0);
    // A white block in the corner for plain rectangles.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) blank[std::size_t(y) * kAtlasSize + std::size_t(x)] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, blank.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

FontAtlas::~FontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
    // The face goes before its library, because FT_Done_FreeType also frees the faces still open.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const Glyph* FontAtlas::Find(char32_t codePoint) {
    if (!face_) return nullptr;
    if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) return it->second ? &*it->second : nullptr;
    auto face = static_cast<FT_Face>(face_);
    // The empty slot is stored before rendering, so a character that fails below is not tried
    // again. References into an unordered_map survive rehashing, so returned pointers stay valid
    // while the atlas lives.
    std::optional<Glyph>& slot = glyphs_[codePoint];
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codePoint));
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return nullptr;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    Glyph g;
    g.advance = float(face->glyph->advance.x) / 64.f;
    g.size = Vector2(float(w), float(h));
    g.bearing = Vector2(float(face->glyph->bitmap_left), float(face->glyph->bitmap_top));
    if (w > 0 && h > 0) {
        // Starts a new row when the glyph and its 2-pixel gap do not fit: at penX_ 2000 a width of
        // 47 needs 2049, over 2048. The gap keeps linear filtering from picking up neighbouring
        // glyphs.
        if (penX_ + w + 2 > kAtlasSize) {
            penX_ = 4;
            penY_ += rowHeight_ + 2;
            rowHeight_ = 0;
        }
        if (penY_ + h + 2 > kAtlasSize) {
            Log::Warning("display: the glyph atlas is full; further characters are not drawn");
            return nullptr;
        }
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // FreeType rows may be padded, so the pitch gives the step between them. It is set back to
        // 0 below because this state is shared by later uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap.pitch);
        glTexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, w, h, GL_RED, GL_UNSIGNED_BYTE, bitmap.buffer);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        g.uvMin = Vector2(float(penX_), float(penY_)) / float(kAtlasSize);
        g.uvMax = Vector2(float(penX_ + w), float(penY_ + h)) / float(kAtlasSize);
        g.drawn = true;
        penX_ += w + 2;
        rowHeight_ = std::max(rowHeight_, h);
    }
    slot = g;
    return &*slot;
}

char32_t NextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // sequence.
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return lead;
    }
    if (extra < 0 || i + std::size_t(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    // Keeps the lead byte's payload bits, then each following byte adds six. For C3 A9, 0xC3 &
    // 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + std::size_t(k));
        if ((b & 0xC0) != 0x80) {
            // Moving a single byte lets the next call start at the byte that broke the sequence,
            // or on the way to it, so a valid character there is not lost.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += std::size_t(extra) + 1;
    return cp;
}

}  // namespace engine::display
