// The renderer's matrix routines: where the two quads' corners land.
#include <gtest/gtest.h>

#include "matrix.h"

namespace {

// p' = m x (x, y, 0, 1), column-major.
void Apply(const float* m, float x, float y, float* ox, float* oy) {
  *ox = m[0] * x + m[4] * y + m[12];
  *oy = m[1] * x + m[5] * y + m[13];
}

struct Corner {
  float x, y, expectX, expectY;
};

TEST(Matrix, PictureQuadIsScaledFirstAndMovedSecond) {
  float projection[16], model[16], mvp[16];
  MatIdentity(projection);
  MatIdentity(model);
  MatTranslate(model, 0.5f, 0.5f, 0.0f);
  MatScale(model, 0.5f, 0.5f, 1.0f);
  MatMultiply(mvp, model, projection);
  for (const Corner& c : {Corner{0.5f, 0.5f, 0.75f, 0.75f}, Corner{-0.5f, -0.5f, 0.25f, 0.25f},
                          Corner{-0.5f, 0.5f, 0.25f, 0.75f}}) {
    float x, y;
    Apply(mvp, c.x, c.y, &x, &y);
    EXPECT_FLOAT_EQ(x, c.expectX) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(y, c.expectY) << c.x << "," << c.y;
  }
}

TEST(Matrix, StreamQuadCoversNineTenths) {
  float projection[16], model[16], mvp[16];
  MatIdentity(projection);
  MatIdentity(model);
  MatScale(model, 1.8f, 1.8f, 1.0f);
  MatMultiply(mvp, model, projection);
  float x, y;
  Apply(mvp, 0.5f, 0.5f, &x, &y);
  EXPECT_FLOAT_EQ(x, 0.9f);
  EXPECT_FLOAT_EQ(y, 0.9f);
  Apply(mvp, -0.5f, -0.5f, &x, &y);
  EXPECT_FLOAT_EQ(x, -0.9f);
}

// r = b x a: with a translation in b and a scale in a, the scale applies first.
TEST(Matrix, MultiplyOrderIsBTimesA) {
  float a[16], b[16], r[16];
  MatIdentity(a);
  MatScale(a, 2.0f, 3.0f, 1.0f);
  MatIdentity(b);
  MatTranslate(b, 1.0f, -1.0f, 0.0f);
  MatMultiply(r, a, b);
  float x, y;
  Apply(r, 1.0f, 1.0f, &x, &y);
  EXPECT_FLOAT_EQ(x, 3.0f);  // 1*2 + 1
  EXPECT_FLOAT_EQ(y, 2.0f);  // 1*3 - 1
  EXPECT_FLOAT_EQ(r[15], 1.0f);
}

}  // namespace
