#include "engine/core/Object.h"

namespace engine {
namespace {
std::uint64_t nextObjectId = 0;
}
Object::Object() : life_(std::make_shared<detail::Life>()), id_(++nextObjectId) { life_->object = this; }
Object::~Object() { life_->object = nullptr; }
}  // namespace engine
