// Runs every line of the decimal corpus: texts from public
// decimal-to-double test suites, with the double the number rule must give
// (expected values made with exact rational arithmetic; see
// tests/data/README.md).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "estimate/estimate.h"

namespace {

const char* CorpusPath() {
  return CALORIES_SOURCE_DIR "/tests/data/decimal-corpus.tsv";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \\ is a backslash and \xHH the byte HH; nothing else is escaped.
bool Unescape(const std::string& escaped, std::string& text) {
  text.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      text += escaped[i];
      continue;
    }
    if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      text += '\\';
      ++i;
      continue;
    }
    if (i + 3 >= escaped.size() + 0 || escaped[i + 1] != 'x') return false;
    const int high = HexValue(escaped[i + 2]);
    const int low = HexValue(escaped[i + 3]);
    if (high < 0 || low < 0) return false;
    text += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

TEST(DecimalCorpus, EveryTextGivesItsDouble) {
  std::ifstream corpus(CorpusPath());
  ASSERT_TRUE(corpus.good()) << "cannot open " << CorpusPath();
  std::string line, section = "(none)", text;
  int checked = 0, failed = 0;
  while (std::getline(corpus, line)) {
    if (line.rfind("# section: ", 0) == 0) {
      section = line.substr(11);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    ASSERT_TRUE(Unescape(line.substr(0, tab), text)) << line;
    ASSERT_LE(text.size(), 259u) << line;
    ASSERT_EQ(text.find('\0'), std::string::npos) << line;
    const std::uint64_t expected =
        std::stoull(line.substr(tab + 1), nullptr, 16);
    const double value = ParseLeadingReal(text.c_str());
    ++checked;
    // A negative magnitude below the normal limit may come back as -0.
    const bool negativeZero = expected == 0 && value == 0.0;
    if (BitsOf(value) != expected && !negativeZero) {
      if (++failed <= 20)
        ADD_FAILURE() << section << ": \"" << line.substr(0, tab) << "\" gave "
                      << std::hex << BitsOf(value) << ", expected " << expected;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_GT(checked, 24000);
}

// The parse tests take std::from_chars as their reference where the rule
// and a standard conversion agree: finite results above 2^-1022, texts in
// from_chars' own syntax. The corpus checks that reference as well.
TEST(DecimalCorpus, StandardConversionGivesTheSameDoubles) {
  std::ifstream corpus(CorpusPath());
  ASSERT_TRUE(corpus.good()) << "cannot open " << CorpusPath();
  std::string line, text;
  int checked = 0, failed = 0;
  while (std::getline(corpus, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    ASSERT_TRUE(Unescape(line.substr(0, tab), text)) << line;
    const std::uint64_t expected =
        std::stoull(line.substr(tab + 1), nullptr, 16);
    const double magnitude = std::fabs(FromBits(expected));
    if (!(magnitude > std::numeric_limits<double>::min() &&
          magnitude <= std::numeric_limits<double>::max()))
      continue;
    double reference = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result read =
        std::from_chars(text.data(), end, reference);
    // Only texts that are one number in from_chars' syntax.
    if (read.ec != std::errc() || read.ptr != end) continue;
    ++checked;
    if (BitsOf(reference) != expected && ++failed <= 20)
      ADD_FAILURE() << "\"" << line.substr(0, tab) << "\" gave " << std::hex
                    << BitsOf(reference) << ", expected " << expected;
  }
  EXPECT_EQ(failed, 0);
  EXPECT_GT(checked, 20000);
}
