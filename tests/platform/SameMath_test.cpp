// The simulation's own sin, cos and fmod: close to the C library's (sin and cos within a few
// double ulps, over the angles the game turns through and well beyond), and fmod exact, as the
// standard's is, whatever the signs and however far apart the two numbers lie.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/SameMath.h"

namespace sf {
namespace {

TEST(SameMath, SinAndCosFollowTheCLibrary) {
  for (double x = -1000; x <= 1000; x += 0.0137) {
    ASSERT_NEAR(same::Sin(x), std::sin(x), 4e-15) << x;
    ASSERT_NEAR(same::Cos(x), std::cos(x), 4e-15) << x;
  }
  // The quadrants' edges and the float forms the game calls.
  const double edges[] = {0, M_PI / 4, M_PI / 2, M_PI, 3 * M_PI / 2, 2 * M_PI, -M_PI / 2, 1e-300, 123456.789};
  for (double x : edges) {
    EXPECT_NEAR(same::Sin(x), std::sin(x), 4e-15) << x;
    EXPECT_NEAR(same::Cos(x), std::cos(x), 4e-15) << x;
    EXPECT_NEAR(same::Sin(static_cast<float>(x)), std::sin(static_cast<float>(x)), 2e-7f) << x;
  }
  EXPECT_EQ(same::Sin(0.0), 0.0);
  EXPECT_EQ(same::Cos(0.0), 1.0);
  EXPECT_TRUE(std::isnan(same::Sin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(same::Cos(std::numeric_limits<double>::quiet_NaN())));
}

TEST(SameMath, FmodIsExact) {
  const double den = std::numeric_limits<double>::denorm_min();
  const double cases[][2] = {{5.5, 2},   {-5.5, 2},  {5.5, -2},    {0.1, 0.03}, {1e300, 3},  {3, 1e300},
                             {1e-310, 3e-311}, {7, 7}, {-0.0, 1}, {123456789.123, 0.001}, {1, den}, {2.0f * 6, 2}};
  for (const auto& c : cases) {
    const double want = std::fmod(c[0], c[1]), got = same::Fmod(c[0], c[1]);
    EXPECT_EQ(got, want) << c[0] << " mod " << c[1];
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << c[0] << " mod " << c[1];
  }
  for (float h = 0; h < 6; h += 0.37f) EXPECT_EQ(same::Fmod(h, 2.0f), std::fmod(h, 2.0f)) << h;
  EXPECT_TRUE(std::isnan(same::Fmod(1.0, 0.0)));
  EXPECT_TRUE(std::isnan(same::Fmod(std::numeric_limits<double>::infinity(), 2.0)));
}

}  // namespace
}  // namespace sf
