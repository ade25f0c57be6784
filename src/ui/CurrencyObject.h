#pragma once
// A world meat piece of one denomination.

#include <optional>

#include "Data/CurrencySettings.h"
#include "engine/core/Component.h"

class CurrencyObject : public engine::Component {
public:
    std::optional<CurrencySettings::CurrencyDigit> currencyDigit;

    void Setup(const CurrencySettings::CurrencyDigit& digit) { currencyDigit = digit; }
};
