#pragma once
// A text widget. Rich-text markup ("<b>", "<color=#fff>") is kept in the text as it is.

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;

    static void DescribeFields(FieldBinder<Text>& b) {
        b.Base<Graphic>();
        b("text", &Text::text)("fontSize", &Text::fontSize);
    }
};

}  // namespace engine
