#include "ui/CurrencyIcon.h"

void CurrencyIcon::SetupImage(const CurrencySettings::CurrencyDigit&) {}
