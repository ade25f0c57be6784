#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// An arbitrary-precision signed integer (GMP's mpz_class behind a small value type).
//
// The GMP value lives in a fixed-size buffer inside the object, so the header does not pull in GMP,
// copying copies the digits, and moving only hands over the digit pointer (a moved-from value is 0).
//
// Conversions from double: FromDouble truncates toward zero; NaN gives 0 and +/-infinity saturates at
// +/-DBL_MAX (the largest finite double, as an exact integer). TryFromDouble gives no value for NaN and
// the infinities instead. ToDouble rounds to the nearest double (ties to even); values beyond the double
// range give +/-infinity.
class BigInteger {
public:
    BigInteger() noexcept;

    // Every integer type except bool converts implicitly, so `amount + 5` and `amount < 10u` read
    // naturally; the value is always exact.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    BigInteger(T value) noexcept : BigInteger() {
        if constexpr (std::is_signed_v<T>)
            AssignInt64(static_cast<std::int64_t>(value));
        else
            AssignUInt64(static_cast<std::uint64_t>(value));
    }

    BigInteger(const BigInteger& other);
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(const BigInteger& other);
    BigInteger& operator=(BigInteger&& other) noexcept;
    ~BigInteger();

    static BigInteger FromDouble(double value);
    static std::optional<BigInteger> TryFromDouble(double value);
    // Decimal digits with an optional leading '-'; nothing else (no '+', spaces or separators).
    // Leading zeros are accepted; "-0" is 0.
    static std::optional<BigInteger> Parse(std::string_view text);
    static BigInteger Pow10(unsigned exponent);

    double ToDouble() const;
    std::string ToString() const; // decimal, '-' for negative values, "0" for zero
    std::optional<std::int64_t> ToInt64() const;

    bool IsNegative() const;
    bool IsZero() const;
    // Decimal digits of the absolute value; 1 for zero.
    std::size_t DigitCount() const;

    BigInteger operator-() const;
    BigInteger& operator+=(const BigInteger& other);
    BigInteger& operator-=(const BigInteger& other);
    BigInteger& operator*=(const BigInteger& other);

    friend BigInteger operator+(BigInteger a, const BigInteger& b) { return a += b; }
    friend BigInteger operator-(BigInteger a, const BigInteger& b) { return a -= b; }
    friend BigInteger operator*(BigInteger a, const BigInteger& b) { return a *= b; }

    friend bool operator==(const BigInteger& a, const BigInteger& b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
        return a.Compare(b) <=> 0;
    }

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    friend bool operator==(const BigInteger& a, T b) {
        return a.CompareIntegral(b) == 0;
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    friend std::strong_ordering operator<=>(const BigInteger& a, T b) {
        return a.CompareIntegral(b) <=> 0;
    }

    friend std::ostream& operator<<(std::ostream& out, const BigInteger& value);

private:
    template <std::integral T>
    int CompareIntegral(T b) const {
        if constexpr (std::is_signed_v<T>)
            return CompareInt64(static_cast<std::int64_t>(b));
        else
            return CompareUInt64(static_cast<std::uint64_t>(b));
    }

    void AssignInt64(std::int64_t value) noexcept;
    void AssignUInt64(std::uint64_t value) noexcept;
    int Compare(const BigInteger& other) const;      // <0, 0, >0
    int CompareInt64(std::int64_t other) const;      // <0, 0, >0
    int CompareUInt64(std::uint64_t other) const;    // <0, 0, >0

    // Holds one mpz_class (its size and alignment are checked where GMP is included).
    static constexpr std::size_t StorageSize = 16;
    alignas(8) unsigned char storage_[StorageSize];

    friend struct BigIntegerAccess;
};

} // namespace engine
