#pragma once
// Settings asset of the meat denominations: list position k is the denomination worth 10^k meat.

#include <string>
#include <vector>

#include "engine/scene/Binding.h"

struct CurrencySettings {
    struct CurrencyDigit {
        std::string sprite;                         // sprite id of the icon of this denomination
        engine::TemplateRef currencyObjectPrefab;   // the world meat piece of this denomination

        static void DescribeFields(engine::FieldBinder<CurrencyDigit>& b) {
            b("sprite", &CurrencyDigit::sprite)("currencyObjectPrefab", &CurrencyDigit::currencyObjectPrefab);
        }
    };

    std::vector<CurrencyDigit> currencyDigitsList;

    static void DescribeFields(engine::FieldBinder<CurrencySettings>& b) {
        b("currencyDigitsList", &CurrencySettings::currencyDigitsList);
    }
};
