#include "engine/ui/Canvas.h"

#include "engine/core/Transform.h"

namespace engine {

bool Canvas::isRootCanvas() const {
    const Transform* parent = transform().parent();
    return !parent || !parent->gameObject().GetComponentInParent<Canvas>();
}

}  // namespace engine
