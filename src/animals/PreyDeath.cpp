#include "animals/PreyAnimal.h"

engine::Routine PreyAnimal::Die() { co_return; }
