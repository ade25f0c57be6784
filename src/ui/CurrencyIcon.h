/*
 * Takes its look from a denomination handed to Setup, which passes it to SetupImage; the digit
 * itself is not kept, so showing another denomination needs another call.
 */
#pragma once
// An interface meat icon of one denomination.

#include "Data/CurrencySettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

class CurrencyIcon : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Image> image;

    static void DescribeFields(engine::FieldBinder<CurrencyIcon>& b) {
        b("animator", &CurrencyIcon::animator)("image", &CurrencyIcon::image);
    }

    void Setup(const CurrencySettings::CurrencyDigit& currencyDigit) { SetupImage(currencyDigit); }
    void SetupImage(const CurrencySettings::CurrencyDigit& currencyDigit);
};
