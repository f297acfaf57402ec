/*
 * Checks the equality rules of the result records and how Campo stores a named field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "omr/model/Records.h"

using namespace omr;

TEST(Records, EqualityTreatsNanAsEqualAndSignedZerosAsEqual) {
  // NaN never equals itself under the built-in ==, so records holding one need their own rule to
  // compare equal.
  const double nan = std::nan("");
  EXPECT_EQ((Burbuja{"A", 1, 2, nan, 3}), (Burbuja{"A", 1, 2, nan, 3}));
  EXPECT_EQ((Burbuja{"A", 1, 2, 0.0, 3}), (Burbuja{"A", 1, 2, -0.0, 3}));
  EXPECT_FALSE((Codigo{"ok", 0}) == (Codigo{"ok", std::nullopt})) << "an id 0 must differ from no id";
}

TEST(Records, CampoRoutesFixedNamesAndKeepsFirstPlace) {
  Resultado r;
  EXPECT_EQ(r.Codigo.Estado, "ausente");
  EXPECT_FALSE(r.Codigo.Id);
  r.Campo("grupo", "3B");
  r.Campo("Grupo", "x");
  r.Campo("extra", "1");
  r.Campo("Grupo", "y");
  r.Campo("grupo", std::nullopt);
  EXPECT_FALSE(r.Grupo) << "storing none must clear the field";
  // Names are case-sensitive: "grupo" goes to the fixed field, while "Grupo" joins "extra" in the
  // list and keeps its first position when stored again.
  ASSERT_EQ(r.Campos.size(), 2u);
  EXPECT_EQ(r.Campos.begin()->first, "Grupo");
  EXPECT_EQ(*r.Campos.begin()->second, "y") << "a second store replaces in place";
}
