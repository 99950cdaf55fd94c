// lumora_perf's transform rows: nearest and bilinear turns beside pixman's affine composites, quarter
// turns and flips beside memcpy of the same pixels.
#pragma once

#include <functional>
#include <string>

// Registers the rows (names "xf/...") with Google Benchmark.
void RegisterTransformRows();
// Prints their table; `median` gives a row's median seconds per call, or a negative number.
void PrintTransformTable(const std::function<double(const std::string&)>& median);
