#include "animals/PreyAnimal.h"

void PreyAnimal::DescribeFields(engine::FieldBinder<PreyAnimal>& b) {
    b.Base<Animal>();
    b("isBoss", &PreyAnimal::isBoss)("targetObject", &PreyAnimal::targetObject);
}
void PreyAnimal::Setup() { Animal::Setup(); }
void PreyAnimal::Start() {}
void PreyAnimal::Hunt() {}
void PreyAnimal::Flee() {}
engine::Collider* PreyAnimal::GetBiteTarget(int) const { return nullptr; }
void PreyAnimal::GetHurt(float) {}
engine::Routine PreyAnimal::BossReset() { co_return; }
bool PreyAnimal::IsBossMoose() const { return false; }
bool PreyAnimal::IsBossGorilla() const { return false; }
bool PreyAnimal::IsBossLion() const { return false; }
bool PreyAnimal::IsBossRhino() const { return false; }
void PreyAnimal::SetupLevel() {}
