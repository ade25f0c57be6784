#include "engine/services/BigInteger.h"

#include <gmpxx.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <ostream>
#include <utility>

namespace engine {

static_assert(sizeof(mpz_class) <= 16, "BigInteger's storage is too small for mpz_class");
static_assert(alignof(mpz_class) <= 8, "BigInteger's storage is not aligned enough for mpz_class");

struct BigIntegerAccess {
    static mpz_class& Z(BigInteger& value) {
        return *std::launder(reinterpret_cast<mpz_class*>(value.storage_));
    }
    static const mpz_class& Z(const BigInteger& value) {
        return *std::launder(reinterpret_cast<const mpz_class*>(value.storage_));
    }
    static void* Storage(BigInteger& value) { return value.storage_; }
};

namespace {

mpz_class& Z(BigInteger& value) { return BigIntegerAccess::Z(value); }
const mpz_class& Z(const BigInteger& value) { return BigIntegerAccess::Z(value); }

void SetUInt64(mpz_t target, std::uint64_t magnitude) {
    if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t)) {
        mpz_set_ui(target, static_cast<unsigned long>(magnitude));
    } else {
        mpz_import(target, 1, -1, sizeof magnitude, 0, 0, &magnitude);
    }
}

// The absolute value as uint64 when it fits.
std::optional<std::uint64_t> MagnitudeUInt64(const mpz_class& z) {
    if (mpz_sizeinbase(z.get_mpz_t(), 2) > 64) return std::nullopt;
    if (mpz_sgn(z.get_mpz_t()) == 0) return 0;
    if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t)) {
        mpz_class magnitude = abs(z);
        return static_cast<std::uint64_t>(mpz_get_ui(magnitude.get_mpz_t()));
    } else {
        std::uint64_t magnitude = 0;
        std::size_t words = 0;
        mpz_export(&magnitude, &words, -1, sizeof magnitude, 0, 0, z.get_mpz_t());
        return magnitude;
    }
}

} // namespace

BigInteger::BigInteger() noexcept { new (BigIntegerAccess::Storage(*this)) mpz_class(); }

BigInteger::BigInteger(const BigInteger& other) {
    new (BigIntegerAccess::Storage(*this)) mpz_class(Z(other));
}

BigInteger::BigInteger(BigInteger&& other) noexcept {
    // mpz_class's move leaves the source as a valid zero.
    new (BigIntegerAccess::Storage(*this)) mpz_class(std::move(Z(other)));
}

BigInteger& BigInteger::operator=(const BigInteger& other) {
    Z(*this) = Z(other);
    return *this;
}

BigInteger& BigInteger::operator=(BigInteger&& other) noexcept {
    if (this != &other) {
        mpz_swap(Z(*this).get_mpz_t(), Z(other).get_mpz_t());
        mpz_set_ui(Z(other).get_mpz_t(), 0);
    }
    return *this;
}

BigInteger::~BigInteger() { Z(*this).~mpz_class(); }

void BigInteger::AssignInt64(std::int64_t value) noexcept {
    if constexpr (sizeof(long) >= sizeof(std::int64_t)) {
        mpz_set_si(Z(*this).get_mpz_t(), static_cast<long>(value));
    } else {
        // The magnitude of INT64_MIN does not fit int64, so it is computed in uint64.
        const std::uint64_t magnitude =
            value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        SetUInt64(Z(*this).get_mpz_t(), magnitude);
        if (value < 0) mpz_neg(Z(*this).get_mpz_t(), Z(*this).get_mpz_t());
    }
}

void BigInteger::AssignUInt64(std::uint64_t value) noexcept { SetUInt64(Z(*this).get_mpz_t(), value); }

BigInteger BigInteger::FromDouble(double value) {
    if (std::isnan(value)) return BigInteger();
    if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
    return *TryFromDouble(value);
}

std::optional<BigInteger> BigInteger::TryFromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    BigInteger result;
    mpz_set_d(Z(result).get_mpz_t(), value); // truncates toward zero
    return result;
}

std::optional<BigInteger> BigInteger::Parse(std::string_view text) {
    std::size_t start = 0;
    if (!text.empty() && text.front() == '-') start = 1;
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    BigInteger result;
    const std::string digits(text.substr(start));
    if (mpz_set_str(Z(result).get_mpz_t(), digits.c_str(), 10) != 0) return std::nullopt;
    if (start == 1) mpz_neg(Z(result).get_mpz_t(), Z(result).get_mpz_t());
    return result;
}

BigInteger BigInteger::Pow10(unsigned exponent) {
    BigInteger result;
    mpz_ui_pow_ui(Z(result).get_mpz_t(), 10, exponent);
    return result;
}

double BigInteger::ToDouble() const {
    const mpz_class& z = Z(*this);
    const std::size_t bits = mpz_sizeinbase(z.get_mpz_t(), 2);
    constexpr std::size_t MantissaBits = std::numeric_limits<double>::digits; // 53
    if (bits <= MantissaBits) return mpz_get_d(z.get_mpz_t()); // exact
    if (bits > static_cast<std::size_t>(std::numeric_limits<double>::max_exponent) + 1) {
        return mpz_sgn(z.get_mpz_t()) < 0 ? -HUGE_VAL : HUGE_VAL;
    }
    // Keep the top 54 bits (53 + the rounding bit) and note whether anything below them is set.
    mpz_class magnitude = abs(z);
    const std::size_t shift = bits - (MantissaBits + 1);
    const bool sticky = mpz_scan1(magnitude.get_mpz_t(), 0) < shift;
    mpz_class top;
    mpz_tdiv_q_2exp(top.get_mpz_t(), magnitude.get_mpz_t(), shift);
    std::uint64_t head = *MagnitudeUInt64(top); // fits in 54 bits
    std::uint64_t mantissa = head >> 1;
    const bool roundBit = (head & 1u) != 0;
    if (roundBit && (sticky || (mantissa & 1u) != 0)) ++mantissa; // nearest, ties to even
    // mantissa <= 2^53, exactly representable; ldexp gives infinity past the range.
    const double result = std::ldexp(static_cast<double>(mantissa), static_cast<int>(shift + 1));
    return mpz_sgn(z.get_mpz_t()) < 0 ? -result : result;
}

std::string BigInteger::ToString() const { return Z(*this).get_str(10); }

std::optional<std::int64_t> BigInteger::ToInt64() const {
    const mpz_class& z = Z(*this);
    const std::optional<std::uint64_t> magnitude = MagnitudeUInt64(z);
    if (!magnitude) return std::nullopt;
    constexpr std::uint64_t MaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (mpz_sgn(z.get_mpz_t()) >= 0) {
        if (*magnitude > MaxPositive) return std::nullopt;
        return static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > MaxPositive + 1) return std::nullopt;
    if (*magnitude == MaxPositive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(*magnitude);
}

bool BigInteger::IsNegative() const { return mpz_sgn(Z(*this).get_mpz_t()) < 0; }

bool BigInteger::IsZero() const { return mpz_sgn(Z(*this).get_mpz_t()) == 0; }

std::size_t BigInteger::DigitCount() const {
    const mpz_class magnitude = abs(Z(*this));
    if (mpz_sgn(magnitude.get_mpz_t()) == 0) return 1;
    // mpz_sizeinbase is exact or one too large for base 10.
    std::size_t digits = mpz_sizeinbase(magnitude.get_mpz_t(), 10);
    if (digits > 1) {
        mpz_class lowest;
        mpz_ui_pow_ui(lowest.get_mpz_t(), 10, digits - 1);
        if (magnitude < lowest) --digits;
    }
    return digits;
}

BigInteger BigInteger::operator-() const {
    BigInteger result(*this);
    mpz_neg(Z(result).get_mpz_t(), Z(result).get_mpz_t());
    return result;
}

BigInteger& BigInteger::operator+=(const BigInteger& other) {
    Z(*this) += Z(other);
    return *this;
}

BigInteger& BigInteger::operator-=(const BigInteger& other) {
    Z(*this) -= Z(other);
    return *this;
}

BigInteger& BigInteger::operator*=(const BigInteger& other) {
    Z(*this) *= Z(other);
    return *this;
}

int BigInteger::Compare(const BigInteger& other) const {
    const int c = mpz_cmp(Z(*this).get_mpz_t(), Z(other).get_mpz_t());
    return (c > 0) - (c < 0);
}

int BigInteger::CompareInt64(std::int64_t other) const {
    if constexpr (sizeof(long) >= sizeof(std::int64_t)) {
        const int c = mpz_cmp_si(Z(*this).get_mpz_t(), static_cast<long>(other));
        return (c > 0) - (c < 0);
    } else {
        return Compare(BigInteger(other));
    }
}

int BigInteger::CompareUInt64(std::uint64_t other) const {
    if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t)) {
        const int c = mpz_cmp_ui(Z(*this).get_mpz_t(), static_cast<unsigned long>(other));
        return (c > 0) - (c < 0);
    } else {
        return Compare(BigInteger(other));
    }
}

std::ostream& operator<<(std::ostream& out, const BigInteger& value) { return out << value.ToString(); }

} // namespace engine
