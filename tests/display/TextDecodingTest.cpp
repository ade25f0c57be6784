// Texts as the window reads them: UTF-8 decoding that never reads past the text, and rich-text tags left out.

#include <gtest/gtest.h>

#include "engine/display/FontAtlas.h"
#include "engine/display/UiRenderer.h"

namespace {

using engine::display::kReplacement;

std::u32string Decode(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) out.push_back(engine::display::NextCodePoint(text, i));
    return out;
}

TEST(TextDecoding, Utf8DecodesEveryLengthAndReplacesBrokenSequences) {
    const struct {
        std::string text;
        std::u32string points;
    } cases[] = {
        {"A1!", U"A1!"},
        {"\xC3\xA9", U"\u00E9"},                 // two bytes
        {"解锁可用!", U"解锁可用!"},              // three bytes
        {"\xF0\x9F\x90\xBA", U"\U0001F43A"},     // four bytes
        {"\xE8\xA7", {kReplacement, kReplacement}},  // cut off at the end
        {"\xE8x\xA3", {kReplacement, U'x', kReplacement}},  // a continuation byte missing, a stray one
        {"\xFF" "a", {kReplacement, U'a'}},      // not a lead byte
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.points) << c.text;
}

TEST(TextDecoding, RichTextTagsAreLeftOutAndOtherAngleBracketsKept) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"<b>Cards</b>", "Cards"},
        {"<color=#ff0000>10</color> meat", "10 meat"},
        {"<size=40>升级可用!</size>", "升级可用!"},
        {"a < b > c", "a < b > c"},
        {"<unknown>x", "<unknown>x"},
        {"open <b", "open <b"},
    };
    std::string out;
    for (const auto& c : cases) {
        engine::display::StripRichText(c.text, out);
        EXPECT_EQ(out, c.shown) << c.text;
    }
}

}  // namespace
