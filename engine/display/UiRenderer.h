#pragma once
// Draws the interface over the 3D view: every active widget below an enabled canvas, ordered by its nearest
// canvas's sortingOrder and then by hierarchy order (the last drawn is on top), faded by its canvas groups and
// clipped to the scroll views it sits in. Images are rectangles of their colour cut to their fill amount
// (sprites have no pixels in this build); texts are drawn with the font atlas, centred in their rectangle, with
// rich-text tags left out; an "on" toggle shows a check square.

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/display/FontAtlas.h"
#include "engine/display/GlMesh.h"
#include "engine/render/Rect.h"

namespace engine {
class Graphic;
class Toggle;
}  // namespace engine

namespace engine::display {

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    // Into the current framebuffer of `width` × `height` pixels, which shows the whole logical screen.
    void Draw(Engine& engine, int width, int height);
    FontAtlas& font() { return font_; }


private:
    struct Item {
        int order = 0;
        std::uint32_t sequence = 0;
        const Graphic* graphic = nullptr;
        const Toggle* toggle = nullptr;
        float alpha = 1.f;
        Rect clip;
        bool clipped = false;
    };
    struct Vertex {
        Vector2 position;
        Vector2 uv;
        Vector4 color;
    };
    void collect(const GameObject& object, int order, bool underCanvas, float groupAlpha, const Rect* clip);
    void quad(Rect r, Vector2 uvMin, Vector2 uvMax, Vector4 color);
    void text(const std::string& text, Rect r, float size, Vector4 color);
    void flush(Vector2 screen, int width, int height, const Item* clipOf);

    FontAtlas font_;
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    GLint uScreen_ = -1, uAtlas_ = -1;
    std::vector<Item> items_;
    std::vector<Vertex> vertices_;
    std::uint32_t sequence_ = 0;
    std::string stripped_;
};

// The text as drawn, into `out`: rich-text tags ("<b>", "</color>", "<size=40>") left out, everything else kept.
void StripRichText(const std::string& text, std::string& out);

}  // namespace engine::display
