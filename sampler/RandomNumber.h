#pragma once

#include <cstdint>

// Largest seed the generator takes. A seed t becomes the states t*1000, t*2000 and t*3000,
// and the first step multiplies them by 171, 172 and 170 in 64-bit integers: t*3000*170 is
// the largest product and must not overflow.
inline constexpr std::int64_t kMaxSeed = INT64_MAX / (3000 * 170);

// Uniform random numbers from three multiplicative congruential generators combined in
// single precision (Wichmann-Hill). The state is class-wide and per thread: every object
// of a thread draws from the same sequence, so a seed reproduces a whole run, and searches
// running side by side on other threads, each seeded on its own, never disturb it.
class RandomNumber {
  public:
    RandomNumber() = default;

    // Seeds the three states from the calendar clock (seconds): t*1000, t*2000, t*3000.
    static void InitRandomNumber();
    // Seeds as if the clock read t.
    static void InitRandomNumber(std::int64_t t);
    // Sets the three states directly (tests and reproducible runs).
    static void SetState(std::int64_t s1, std::int64_t s2, std::int64_t s3);
    static std::int64_t State1() { return _lrand1; }
    static std::int64_t State2() { return _lrand2; }
    static std::int64_t State3() { return _lrand3; }

    // Next uniform number in [0, 1); advances all three states once.
    float GetUniform();
    // -ln(u) / rate for the next uniform u.
    float GetExponential(float rate);

    // (a*x + c) mod m in signed 64-bit integers (truncating division).
    static long _lcg(int a, int c, long m, long x);
    // a - floor(a/b)*b with a/b in single precision, the rest in double, rounded to float.
    static float _mod(float a, float b);

  private:
    static thread_local std::int64_t _lrand1;
    static thread_local std::int64_t _lrand2;
    static thread_local std::int64_t _lrand3;
};
