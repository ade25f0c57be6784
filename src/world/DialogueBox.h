#pragma once
// A speech bubble on the heads-up display: the line it shows.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Text.h"

class DialogueBox : public engine::Component {
public:
    engine::Ref<engine::Text> text;

    static void DescribeFields(engine::FieldBinder<DialogueBox>& b) { b("text", &DialogueBox::text); }
};
