#include "animals/BiteUI.h"

void BiteUI::DescribeFields(engine::FieldBinder<BiteUI>&) {}
void BiteUI::OnEnable() {}
void BiteUI::OnDisable() {}
void BiteUI::DisableHeadShot() {}
void BiteUI::EnableGreenBar() {}
int BiteUI::StopPointer() { return 0; }
