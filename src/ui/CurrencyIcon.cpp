/*
 * Puts the denomination's sprite on the image, if one is bound.
 */
#include "ui/CurrencyIcon.h"

void CurrencyIcon::SetupImage(const CurrencySettings::CurrencyDigit& currencyDigit) {
    if (image) image->sprite = currencyDigit.sprite;
}
