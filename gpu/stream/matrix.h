// 4 x 4 single-precision matrices in column-major order (element 4c + r is row r of
// column c), as glUniformMatrix4fv takes them untransposed.
#pragma once

void MatIdentity(float* m);
// m = m x S(sx, sy, sz)
void MatScale(float* m, float sx, float sy, float sz);
// m = m x T(tx, ty, tz)
void MatTranslate(float* m, float tx, float ty, float tz);
// r = b x a; r must be a third matrix.
void MatMultiply(float* r, const float* a, const float* b);
