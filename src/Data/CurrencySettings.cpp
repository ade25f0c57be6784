#include "Data/CurrencySettings.h"

#include <string_view>

#include "engine/services/Log.h"

const CurrencySettings::CurrencyDigit* CurrencySettings::GetCurrencyDigit(int digitPosition) const {
    if (digitPosition < 0 || static_cast<std::size_t>(digitPosition) >= currencyDigitsList.size()) return nullptr;
    return &currencyDigitsList[static_cast<std::size_t>(digitPosition)];
}

std::optional<int> CurrencySettings::GetCurrencyDigitDigitPosition(const CurrencyDigit& currencyDigit) const {
    for (std::size_t i = 0; i < currencyDigitsList.size(); ++i)
        if (currencyDigitsList[i] == currencyDigit) return static_cast<int>(i);
    return std::nullopt;
}

engine::BigInteger CurrencySettings::GetCurrencyDigitValue(const CurrencyDigit& currencyDigit) const {
    std::optional<int> position = GetCurrencyDigitDigitPosition(currencyDigit);
    if (!position) return 0;
    return engine::BigInteger::Pow10(static_cast<unsigned>(*position));
}

std::vector<CurrencySettings::DigitPieces> CurrencySettings::GetDigitPieces(const engine::BigInteger& amount) const {
    std::vector<DigitPieces> pieces;
    if (amount <= 0 || currencyDigitsList.empty()) return pieces;
    const std::string text = amount.ToString();  // digits only: the amount is positive
    const std::size_t digits = text.size();
    const std::size_t last = currencyDigitsList.size() - 1;
    // Digit k of the amount is text[digits - 1 - k].
    for (std::size_t k = 0; k < digits && k < last; ++k) {
        const int digit = text[digits - 1 - k] - '0';
        if (digit > 0) pieces.push_back({static_cast<int>(k), digit});
    }
    if (digits <= last) return pieces;
    // Everything from the last denomination's place up, as a count of that denomination.
    const std::string_view leading(text.data(), digits - last);
    // More than four leading digits are more than the cap anyway (and might not fit a 64-bit count).
    std::int64_t count = 0;
    bool capped = leading.size() > 4;
    if (!capped) {
        for (char c : leading) count = count * 10 + (c - '0');
        capped = count > maxPiecesOfLastDenomination;
    }
    if (capped) {
        engine::Log::Warning("meat amount " + text + " needs more than " +
                             std::to_string(maxPiecesOfLastDenomination) + " pieces of its largest denomination (" +
                             std::to_string(currencyDigitsList.size()) + " denominations); showing " +
                             std::to_string(maxPiecesOfLastDenomination));
        count = maxPiecesOfLastDenomination;
    }
    if (count > 0) pieces.push_back({static_cast<int>(last), count});
    return pieces;
}
