/*
 * Rates a password from 0 to 100 in whole numbers. The repetition test runs first and alone can
 * settle the score at 0. Otherwise the length gives a base, which the kinds of characters found
 * then multiply one after another. Each product is rounded before the next factor, so the order of
 * the steps is part of the result.
 */
#include "locker/password_quality.h"

#include <algorithm>

namespace sealdex {

namespace {

// q * numerator / 10, rounded to the nearest whole number, halves to even.
int TimesTenths(int q, int numerator) {
    // With q = 15 and numerator 15 the product is 225: whole 22, rest 5, and 22 is even, so it
    // stays 22; 315 gives 31, which is odd, and goes up to 32.
    const int product = q * numerator;
    int whole = product / 10;
    const int rest = product % 10;
    if (rest > 5 || (rest == 5 && whole % 2 == 1)) ++whole;
    return whole;
}

bool Any(std::string_view text, bool (*test)(unsigned char)) {
    return std::any_of(text.begin(), text.end(),
                       [test](char c) { return test(static_cast<unsigned char>(c)); });
}

}  // namespace

bool KeyNotRepeating(std::string_view text) {
    const size_t length = text.size();
    if (length < 5) return false;
    // Half the length is the longest piece that can occur twice.
    for (size_t period = 1; period <= length / 2; ++period) {
        if (length % period != 0) continue;  // the last piece would be shorter, and differ
        const std::string_view first = text.substr(0, period);
        bool repeats = true;
        for (size_t at = period; at < length && repeats; at += period)
            repeats = text.substr(at, period) == first;
        if (repeats) return false;
    }
    return true;
}

int PasswordQuality(std::string_view text) {
    if (!KeyNotRepeating(text)) return 0;
    // Long texts reach 100 anyway; the cap keeps the products small.
    int q = static_cast<int>(std::min<size_t>(text.size(), 1000)) * 3;
    const bool upper = Any(text, [](unsigned char c) { return c >= 65 && c <= 90; });
    const bool lower = Any(text, [](unsigned char c) { return c >= 97 && c <= 122; });
    if (upper && lower) q = TimesTenths(q, 12);
    if ((upper || lower) && Any(text, [](unsigned char c) { return c >= 48 && c <= 57; }))
        q = TimesTenths(q, 14);
    // Codes 91 to 96 fall in none of the tested ranges, so they count for length only.
    if (Any(text, [](unsigned char c) { return c > 122 || (c >= 58 && c <= 64) || c < 48; }))
        q = TimesTenths(q, 15);
    return std::min(q, 100);
}

}  // namespace sealdex
