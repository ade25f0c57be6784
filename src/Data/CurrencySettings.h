#pragma once
// Settings asset of the meat denominations: list position k is the denomination worth 10^k meat.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Binding.h"
#include "engine/services/BigInteger.h"

struct CurrencySettings {
    struct CurrencyDigit {
        std::string sprite;                         // sprite id of the icon of this denomination
        engine::TemplateRef currencyObjectPrefab;   // the world meat piece of this denomination

        static void DescribeFields(engine::FieldBinder<CurrencyDigit>& b) {
            b("sprite", &CurrencyDigit::sprite)("currencyObjectPrefab", &CurrencyDigit::currencyObjectPrefab);
        }
        // Same sprite and same piece template: pieces and icons keep copies of their denomination, so an
        // entry is recognised by its values.
        friend bool operator==(const CurrencyDigit&, const CurrencyDigit&) = default;
    };

    // How many pieces (or icons) of one denomination an amount is shown with.
    struct DigitPieces {
        int digitPosition = 0;
        std::int64_t count = 0;
        friend bool operator==(const DigitPieces&, const DigitPieces&) = default;
    };

    // The largest number of pieces of the last denomination one amount is shown with; an amount far beyond
    // the list is shown with this many (and a warning) rather than with an unbounded number of objects.
    static constexpr std::int64_t maxPiecesOfLastDenomination = 1000;

    std::vector<CurrencyDigit> currencyDigitsList;

    static void DescribeFields(engine::FieldBinder<CurrencySettings>& b) {
        b("currencyDigitsList", &CurrencySettings::currencyDigitsList);
    }

    // The entry at that list position; none outside the list.
    const CurrencyDigit* GetCurrencyDigit(int digitPosition) const;
    // The list position of the first entry equal to `currencyDigit`; none when no entry is.
    std::optional<int> GetCurrencyDigitDigitPosition(const CurrencyDigit& currencyDigit) const;
    // 10 to the power of the entry's list position; 0 for a denomination that is not in the list.
    engine::BigInteger GetCurrencyDigitValue(const CurrencyDigit& currencyDigit) const;

    // The pieces an amount is shown with, units first, one record per denomination that has any: decimal digit
    // k of the amount gives that many pieces of denomination k. The digits from the last denomination's place
    // up are worth that many pieces of the last denomination (with three entries, 12345 is 5 of 1, 4 of 10 and
    // 123 of 100). A zero or negative amount, or an empty list, gives nothing.
    std::vector<DigitPieces> GetDigitPieces(const engine::BigInteger& amount) const;
};
