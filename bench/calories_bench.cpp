// ParseLeadingReal, with its own conversion, against std::from_chars on the
// same texts, and one whole request.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "tests/support/controls_standin.h"
#include "tests/support/exact_digits.h"
#include "window/resource.h"

namespace {

// Texts from std::from_chars' common syntax, so both sides do the same work.
const std::vector<std::string>& ShortTexts() {
  static const std::vector<std::string> texts = {
      "150", "5.5", "70", "10", "5", "130.25", "0.5", "11", "200", "62.5"};
  return texts;
}

const std::vector<std::string>& LongTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    std::string digits;
    for (int i = 0; i < 259; ++i) digits += static_cast<char>('1' + i % 9);
    made.push_back(digits);
    made.push_back(digits.substr(0, 120) + "." + digits.substr(0, 138));
    made.push_back("0." + std::string(240, '0') + "12345e250");
    made.push_back("3.14159265358979323846264338327950288419716939937510e10");
    return made;
  }();
  return texts;
}

void BM_ParseLeadingReal(benchmark::State& state,
                         const std::vector<std::string>& (*texts)()) {
  const std::vector<std::string>& inputs = texts();
  for (auto _ : state) {
    for (const std::string& text : inputs)
      benchmark::DoNotOptimize(ParseLeadingReal(text.c_str()));
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(inputs.size()));
}

void BM_FromChars(benchmark::State& state,
                  const std::vector<std::string>& (*texts)()) {
  const std::vector<std::string>& inputs = texts();
  for (auto _ : state) {
    for (const std::string& text : inputs) {
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(inputs.size()));
}

// The slowest texts found for the rule's own conversion: 800 significant
// digits (all of them kept) of a value that must be scaled by about 2^1024
// either way, near halfway points. Each costs one pass over its digits per
// 60 bits of scaling. Measured (2-core VM, Debian 12, gcc 12 -O3): about
// 29 us per text on average, 20 us near 2^1024 to 45 us near 10^-310, where
// std::from_chars takes about 0.55 us; short field texts take about 10 ns.
const std::vector<std::string>& SlowestTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    std::string digits;
    for (int i = 0; i < 800; ++i) digits += static_cast<char>('1' + i * 7 % 9);
    // Near 10^-310 (below 2^-1022) and 10^-307: the longest scalings.
    made.push_back("0." + digits + "e-310");
    made.push_back("0." + digits + "e-306");
    // The halfway point (2^54 - 1) * 2^-1076 just below 2^-1022, its last
    // digit one less and then nines to 800 digits.
    std::string belowLimit = ExactDigits((std::uint64_t{1} << 54) - 1, 0, 1076);
    --belowLimit.back();
    made.push_back(belowLimit + std::string(31, '9') + "e-1107");
    // DBL_MIN's shortest text, then zeros and a 1 at the 800th digit.
    made.push_back("2.2250738585072014" + std::string(782, '0') + "1e-308");
    // The halfway point between DBL_MAX and 2^1024, one less in its last
    // digit and then nines to 800 digits; and 800 digits near 10^308.
    std::string belowMax = ExactDigits((std::uint64_t{1} << 54) - 1, 970, 0);
    --belowMax.back();
    made.push_back(belowMax + "." + std::string(491, '9'));
    made.push_back("0." + digits + "e308");
    return made;
  }();
  return texts;
}

// Leading white space and a unit: only the rule handles these in one call.
void BM_ParseLeadingRealFieldText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseLeadingReal("  70 lb"));
    benchmark::DoNotOptimize(ParseLeadingReal("5'11"));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_CalculateFromForm(benchmark::State& state) {
  static StandinDialog dialog;
  ResetStandinDialog(dialog);
  SetStandinText(dialog, IDC_AGE, "30");
  SetStandinText(dialog, IDC_WEIGHT, "150");
  SetStandinText(dialog, IDC_FEET, "5");
  SetStandinText(dialog, IDC_INCHES, "10");
  for (auto _ : state) {
    ClearStandinCalls(dialog);
    CalculateFromForm(&dialog.window);
    benchmark::ClobberMemory();
  }
  if (std::strcmp(FindStandinControl(dialog, IDC_RESULT)->text, "2017") != 0)
    state.SkipWithError("wrong estimate");
}

}  // namespace

BENCHMARK_CAPTURE(BM_ParseLeadingReal, short, ShortTexts);
BENCHMARK_CAPTURE(BM_FromChars, short, ShortTexts);
BENCHMARK_CAPTURE(BM_ParseLeadingReal, long, LongTexts);
BENCHMARK_CAPTURE(BM_FromChars, long, LongTexts);
BENCHMARK_CAPTURE(BM_ParseLeadingReal, slowest, SlowestTexts);
BENCHMARK_CAPTURE(BM_FromChars, slowest, SlowestTexts);
BENCHMARK(BM_ParseLeadingRealFieldText);
BENCHMARK(BM_CalculateFromForm);

BENCHMARK_MAIN();
