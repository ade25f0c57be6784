#include "ui/CurrencyCounter.h"

void CurrencyCounter::DescribeFields(engine::FieldBinder<CurrencyCounter>&) {}
void CurrencyCounter::Setup() {}
void CurrencyCounter::UpdateCurrencyText(bool) {}
void CurrencyCounter::SetCurrencyText(const engine::BigInteger&, bool) {}
void CurrencyCounter::Toggle(bool on) { shown = on; }
