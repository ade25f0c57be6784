/*
 * Turns the object tree into coloured, textured triangles for one 2D pass over the current
 * framebuffer. Each Draw gathers visible graphics and switched-on toggles into items_, sorts them,
 * turns them into quads in vertices_, and sends these to OpenGL whenever the clip rectangle
 * changes and once more at the end. Flat shapes and glyphs share one shader and one atlas texture,
 * so both go into the same batch. Positions stay in logical screen units with y up until the
 * vertex shader. An OpenGL context must be current from construction to destruction.
 */
#include "engine/display/UiRenderer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::display {

namespace {

// Maps logical units to clip space, so vertices don't depend on the framebuffer's size: on a
// screen 1080 wide, x = 270 gives 270 / 1080 * 2 - 1 = -0.5.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The atlas's red channel is used as coverage and scales only the alpha. Flat shapes rely on
// whiteUv() pointing at full coverage.
const char* const kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r); }
)";

constexpr std::array<std::string_view, 8> kRichTextTags = {"b", "/b", "i", "/i", "color", "/color", "size", "/size"};
constexpr Vector4 kCheckColor{0.15f, 0.15f, 0.15f, 1.f};
constexpr float kCheckFraction = 0.5f;
constexpr float kLineSpacing = 1.15f;

// Rectangles that don't meet give a size of zero, not a negative one, which glScissor rejects:
// spans 0 to 10 and 20 to 30 give x0 = 20, x1 = 10 and so width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace

// `out` is cleared first, so it must not be the same string as `text`. Only exact lower-case names
// from kRichTextTags count. An unknown tag loses nothing: its '<' is copied and the scan goes on
// at the next character, so "<3 <b>" becomes "<3 ".
void StripRichText(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string::npos) {
                std::string_view inner(text.data() + i + 1, close - i - 1);
                // Cuts off a tag's value, so "size=40" is looked up as "size"; without a '=' the
                // whole text stays.
                inner = inner.substr(0, inner.find('='));
                if (std::find(kRichTextTags.begin(), kRichTextTags.end(), inner) != kRichTextTags.end()) {
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(text[i]);
    }
}

UiRenderer::UiRenderer() {
    program_.Build(kVertex, kFragment, "interface");
    uScreen_ = program_.Uniform("uScreen");
    uAtlas_ = program_.Uniform("uAtlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // The vertex array records the buffer bound at each glVertexAttribPointer call, so vbo_ has to
    // be bound before the attributes are described.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    items_.reserve(512);
    vertices_.reserve(6 * 4096);
    stripped_.reserve(256);
}

UiRenderer::~UiRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Walks depth first and numbers items as it meets them, so a parent is drawn before its children
// within one sorting order. Order, alpha and clip are handed down as arguments; an inactive object
// ends its whole branch.
void UiRenderer::collect(const GameObject& object, int order, bool underCanvas, float groupAlpha, const Rect* clip) {
    if (object.isDestroyed() || !object.activeInHierarchy()) return;
    if (const Canvas* canvas = object.GetComponent<Canvas>().get(); canvas && canvas->enabled()) {
        order = canvas->sortingOrder;
        underCanvas = true;
    }
    CanvasGroupState state;
    state.alpha = groupAlpha;
    // When Fold returns false, the fold is repeated from a default state, so the alpha handed down
    // from above no longer counts.
    if (!CanvasGroup::Fold(object, state)) {
        state = CanvasGroupState{};
        CanvasGroup::Fold(object, state);
    }
    Rect clipRect;
    // The new clip applies to the children only; the scroll view's own graphics keep the clip from
    // above. Nested views intersect, so an inner one can't show more than the outer one.
    const Rect* childClip = clip;
    if (const ScrollRect* scroll = object.GetComponent<ScrollRect>().get(); scroll && scroll->isActiveAndEnabled()) {
        const RectTransform* view = scroll->viewport ? scroll->viewport.get() : object.GetComponent<RectTransform>().get();
        if (view) {
            clipRect = clip ? Intersect(*clip, view->rect()) : view->rect();
            childClip = &clipRect;
        }
    }
    // An alpha of zero skips this object's components but not its children, since a group further
    // down may start again from the default state.
    if (underCanvas && state.alpha > 0.f) {
        for (const auto& c : object.components()) {
            if (c->isDestroyed() || !c->enabled()) continue;
            // The clip is copied because `clip` may point at a local of a calling collect, gone by
            // the time the items are drawn.
            Item item{order, sequence_++, nullptr, nullptr, state.alpha, clip ? *clip : Rect{}, clip != nullptr};
            if (auto* g = dynamic_cast<const Graphic*>(c.get()))
                item.graphic = g;
            else if (auto* t = dynamic_cast<const Toggle*>(c.get()); t && t->isOn())
                item.toggle = t;
            else
                continue;
            items_.push_back(item);
        }
    }
    for (const Transform* child : object.transform().children())
        collect(child->gameObject(), order, underCanvas, state.alpha, childClip);
}

// Two triangles, a-b-c and a-c-d, as six full vertices, since drawing uses no index buffer.
void UiRenderer::quad(Rect r, Vector2 uvMin, Vector2 uvMax, Vector4 color) {
    const Vector2 a(r.x, r.y), b(r.xMax(), r.y), c(r.xMax(), r.yMax()), d(r.x, r.yMax());
    // Atlas rows run down the glyph, screen y runs up.
    const Vector2 ta(uvMin.x, uvMax.y), tb(uvMax.x, uvMax.y), tc(uvMax.x, uvMin.y), td(uvMin.x, uvMin.y);
    vertices_.push_back({a, ta, color});
    vertices_.push_back({b, tb, color});
    vertices_.push_back({c, tc, color});
    vertices_.push_back({a, ta, color});
    vertices_.push_back({c, tc, color});
    vertices_.push_back({d, td, color});
}

void UiRenderer::text(const std::string& raw, Rect r, float size, Vector4 color) {
    if (!font_.loaded() || raw.empty()) return;
    StripRichText(raw, stripped_);
    const std::string& s = stripped_;
    const float scale = size / float(FontAtlas::kGlyphPixels);
    const float lineHeight = size * kLineSpacing;
    int lines = 1;
    // One more than the newlines, matching the loop below, which also runs for the empty line
    // after a final '\n'.
    for (char ch : s) lines += ch == '\n';
    // Lines centred across and the block centred down the rectangle.
    float baseline = r.center().y + float(lines) * lineHeight / 2.f - font_.ascender() * scale;
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t end = s.find('\n', i);
        if (end == std::string::npos) end = s.size();
        // A first pass measures the line so that it can be centred. Both passes skip code points
        // without a glyph, which keeps the measured width and the drawn one equal.
        float width = 0;
        for (std::size_t k = i; k < end;)
            if (const Glyph* g = font_.Find(NextCodePoint(s, k))) width += g->advance * scale;
        float pen = r.center().x - width / 2.f;
        for (std::size_t k = i; k < end;) {
            const Glyph* g = font_.Find(NextCodePoint(s, k));
            if (!g) continue;
            if (g->drawn) {
                const Vector2 topLeft(pen + g->bearing.x * scale, baseline + g->bearing.y * scale);
                // The bearing leads to the glyph's top, while a Rect starts at its bottom: with
                // scale 1, baseline 100, bearing 30 and height 32, the rectangle starts at y = 98.
                quad(Rect{topLeft.x, topLeft.y - g->size.y * scale, g->size.x * scale, g->size.y * scale}, g->uvMin,
                     g->uvMax, color);
            }
            pen += g->advance * scale;
        }
        baseline -= lineHeight;
        i = end + 1;
    }
}

// Draws and empties the batch under the clip of `clipOf`, which may be null only when there are no
// vertices or no clip. The scissor works in framebuffer pixels, so the logical clip is scaled: at
// 540 pixels for 1080 units, x = 100 becomes 50.
void UiRenderer::flush(Vector2 screen, int width, int height, const Item* clipOf) {
    if (vertices_.empty()) return;
    if (clipOf && clipOf->clipped) {
        const float sx = float(width) / screen.x, sy = float(height) / screen.y;
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(clipOf->clip.x * sx), GLint(clipOf->clip.y * sy), GLsizei(clipOf->clip.width * sx + 0.5f),
                  GLsizei(clipOf->clip.height * sy + 0.5f));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glUseProgram(program_.id());
    glUniform2f(uScreen_, screen.x, screen.y);
    glUniform1i(uAtlas_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_.texture());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    // Scissoring would also cut later draws and clears, so it's never left on.
    glDisable(GL_SCISSOR_TEST);
    vertices_.clear();
}

void UiRenderer::Draw(Engine& engine, int width, int height) {
    items_.clear();
    sequence_ = 0;
    for (const auto& owned : engine.objects())
        if (!owned->transform().parent()) collect(*owned, 0, false, 1.f, nullptr);
    // Sequence numbers are unique within a frame, so items never tie and the unstable sort still
    // gives one fixed order.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });

    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Vector2 white = font_.whiteUv();
    const Item* batch = nullptr;
    for (const Item& item : items_) {
        // Vertices gathered so far belong to the previous clip and must go out before this item
        // adds its own. Within a run the clips are equal, so `batch` may point at whichever item
        // came last.
        if (batch && (batch->clipped != item.clipped || (item.clipped && !(batch->clip == item.clip)))) {
            flush(screen, width, height, batch);
        }
        batch = &item;
        if (item.toggle) {
            const RectTransform* rt = item.toggle->gameObject().GetComponent<RectTransform>().get();
            if (!rt) continue;
            const Rect r = rt->rect();
            // Centres the check: in a 40 by 40 toggle the inset is 10 on each side, leaving a 20
            // by 20 square.
            const Vector2 inset = r.size() * (1.f - kCheckFraction) / 2.f;
            quad(Rect{r.x + inset.x, r.y + inset.y, r.width * kCheckFraction, r.height * kCheckFraction}, white, white,
                 Vector4(Vector3(kCheckColor), kCheckColor.a * item.alpha));
            continue;
        }
        const RectTransform* rt = item.graphic->gameObject().GetComponent<RectTransform>().get();
        if (!rt) continue;
        const Rect r = rt->rect();
        Vector4 color = item.graphic->color;
        color.w *= item.alpha;
        if (color.w <= 0.f) continue;
        if (auto* image = dynamic_cast<const Image*>(item.graphic)) {
            // The fill cuts from the right: the left edge stays put and the width shrinks with the
            // amount.
            quad(Rect{r.x, r.y, r.width * image->fillAmount(), r.height}, white, white, color);
        } else if (auto* label = dynamic_cast<const Text*>(item.graphic)) {
            text(label->text, r, float(std::max(1, label->fontSize)), color);
        }
    }
    flush(screen, width, height, batch);
    glDisable(GL_BLEND);
}

}  // namespace engine::display
