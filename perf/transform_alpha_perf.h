// lumora_perf's rows of pictures with alpha through the transform: ARGB8888, a 565 plane with an A8
// plane and an A8 mask over 565, turned by 30 degrees at 1.5, nearest and bilinear, beside pixman's
// OVER onto r5g6b5 with the same map.
#pragma once

#include <functional>
#include <string>

// Registers the rows (names "xfa/...") with Google Benchmark.
void RegisterTransformAlphaRows();
// Prints their table; `median` gives a row's median seconds per call, or a negative number.
void PrintTransformAlphaTable(const std::function<double(const std::string&)>& median);
