#pragma once
// A world meat piece of one denomination; it is worth that denomination's value (10^k for list position k).

#include <optional>

#include "Data/CurrencySettings.h"
#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

class CurrencyObject : public engine::Component {
public:
    // Set when the currency manager creates the piece; empty in the piece templates.
    std::optional<CurrencySettings::CurrencyDigit> currencyDigit;

    static void DescribeFields(engine::FieldBinder<CurrencyObject>& b) {
        b("currencyDigit", &CurrencyObject::currencyDigit);
    }

    void Setup(const CurrencySettings::CurrencyDigit& digit) { currencyDigit = digit; }
};
