// Number text must not follow the process locale, even one with a decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>

#include "omr/json/Json.h"
#include "omr/json/Text.h"
#include "omr/json/Writer.h"

using namespace omr::json;

#if defined(__SANITIZE_ADDRESS__)
// glibc keeps the LOCPATH search list it builds in setlocale until its own final clean-up,
// which the leak checker does not wait for: that one allocation is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

namespace {

class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8", "es_ES.utf8",
                             "pt_BR.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
      if (!std::setlocale(LC_ALL, name)) continue;
      if (std::localeconv()->decimal_point[0] != ',') continue;
      try {
        std::locale::global(std::locale(name));
      } catch (const std::runtime_error&) {
        continue;
      }
      active_ = true;
      return;
    }
    std::setlocale(LC_ALL, "C");
    // Under CTest the build makes one and points LOCPATH at it: then its absence is a failure.
    if (const char* dir = std::getenv("LOCPATH"); dir && *dir)
      FAIL() << "no decimal-comma locale under LOCPATH=" << dir;
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  bool active_ = false;
};

}  // namespace

TEST_F(DecimalCommaLocale, NumberTextStaysFixed) {
  ASSERT_TRUE(active_);
  EXPECT_EQ(FormatDouble(1.5), "1.5");
  EXPECT_EQ(FormatDouble(-2.5e-7), "-2.5E-07");
  EXPECT_EQ(FormatDouble(1234567.0), "1234567");
  EXPECT_EQ(ParseFixedDouble("1.5"), 1.5);
  EXPECT_EQ(ParseFixedDouble("1,5"), std::nullopt);
  EXPECT_EQ(DecimalToDouble("0.25"), 0.25);
  EXPECT_EQ(Document::Parse("[1.25]").Root()[0].GetDouble(), 1.25);
  std::string out;
  Writer w(out);
  w.StartArray();
  w.Double(0.1);
  w.Int(-1234567);
  w.EndArray();
  EXPECT_EQ(out, "[0.1,-1234567]");
}
