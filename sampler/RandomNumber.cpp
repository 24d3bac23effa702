#include "RandomNumber.h"

#include <cmath>
#include <ctime>

namespace {
// The three component generators of the combined uniform: modulus and multiplier of each.
constexpr long kModulus1 = 30269;
constexpr long kModulus2 = 30307;
constexpr long kModulus3 = 30323;
constexpr int kMultiplier1 = 171;
constexpr int kMultiplier2 = 172;
constexpr int kMultiplier3 = 170;
} // namespace

// Same values as seeding at t = 1, so a program (or thread) that never seeds is still
// reproducible.
thread_local std::int64_t RandomNumber::_lrand1 = 1000;
thread_local std::int64_t RandomNumber::_lrand2 = 2000;
thread_local std::int64_t RandomNumber::_lrand3 = 3000;

void RandomNumber::InitRandomNumber() {
    // The clock is read once per state; whole seconds only, so runs started within the
    // same second draw the same numbers.
    _lrand1 = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    _lrand2 = static_cast<std::int64_t>(std::time(nullptr)) * 2000;
    _lrand3 = static_cast<std::int64_t>(std::time(nullptr)) * 3000;
}

void RandomNumber::InitRandomNumber(std::int64_t t) {
    SetState(t * 1000, t * 2000, t * 3000);
}

void RandomNumber::SetState(std::int64_t s1, std::int64_t s2, std::int64_t s3) {
    _lrand1 = s1;
    _lrand2 = s2;
    _lrand3 = s3;
}

float RandomNumber::GetUniform() {
    _lrand1 = _lcg(kMultiplier1, 0, kModulus1, _lrand1);
    _lrand2 = _lcg(kMultiplier2, 0, kModulus2, _lrand2);
    _lrand3 = _lcg(kMultiplier3, 0, kModulus3, _lrand3);

    // Every step in single precision and in this order: the draws of a seeded run must be
    // bit-identical, and float rounding makes (q1 + q2) + q3 differ from other groupings.
    const float q1 = static_cast<float>(_lrand1) / static_cast<float>(kModulus1);
    const float q2 = static_cast<float>(_lrand2) / static_cast<float>(kModulus2);
    const float q3 = static_cast<float>(_lrand3) / static_cast<float>(kModulus3);
    const float s = q1 + q2;
    const float a = q3 + s;
    return _mod(a, 1.0f);
}

float RandomNumber::GetExponential(float rate) {
    const float u = GetUniform();
    return static_cast<float>(-std::log(static_cast<double>(u)) / static_cast<double>(rate));
}

long RandomNumber::_lcg(int a, int c, long m, long x) {
    // Built-in % truncates towards zero: a negative state keeps a negative remainder.
    return (static_cast<long>(a) * x + c) % m;
}

float RandomNumber::_mod(float a, float b) {
    const float quotient = a / b;
    const double whole = std::floor(static_cast<double>(quotient));
    return static_cast<float>(static_cast<double>(a) - whole * static_cast<double>(b));
}
