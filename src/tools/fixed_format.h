#pragma once

namespace orbilux {

// Writes `value` as printf's "%.<precision>f" does (precision 0 … 9) at `at`, returns the end.
// `end - at` must hold the longest result (a few hundred characters for huge values). Exact:
// the usual case scales and rounds in integers, and a value too near a rounding tie or too large
// for that goes the long way, so the digits always equal printf's. Millions of track and table
// lines are written with it.
char* PutFixed(char* at, char* end, double value, int precision);
// The same without the trailing zeros of the fraction (and without a point left bare): 109.44,
// 102, -4.34711. For documents that carry measured values rather than fixed columns.
char* PutTrimmed(char* at, char* end, double value, int precision);

}  // namespace orbilux
