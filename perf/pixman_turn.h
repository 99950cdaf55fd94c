// lumora_perf's pixman side of a turn: the inverse map of a picture turned by `degrees` and scaled
// by `scale` about its point (pivotX, pivotY), which lands on (destX, destY), set on pixman's source
// image with the nearest or the bilinear filter.
#pragma once

#include <pixman.h>

#include <cmath>

inline pixman_fixed_t PixmanFixed(double v) {
    return static_cast<pixman_fixed_t>(std::lround(v * 65536.0));
}

inline void SetPixmanTurn(pixman_image_t* src, double degrees, double scale, double destX, double destY,
                          double pivotX, double pivotY, bool bilinear) {
    const double rad = degrees * 3.14159265358979323846 / 180, c = std::cos(rad) / scale,
                 sn = std::sin(rad) / scale;
    pixman_transform m;
    m.matrix[0][0] = PixmanFixed(c);
    m.matrix[0][1] = PixmanFixed(sn);
    m.matrix[0][2] = PixmanFixed(pivotX - c * destX - sn * destY);
    m.matrix[1][0] = PixmanFixed(-sn);
    m.matrix[1][1] = PixmanFixed(c);
    m.matrix[1][2] = PixmanFixed(pivotY + sn * destX - c * destY);
    m.matrix[2][0] = m.matrix[2][1] = 0;
    m.matrix[2][2] = PixmanFixed(1);
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
}
