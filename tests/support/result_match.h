// How a library result is matched against the scalar model's.
//
// Stored words (plain copies, untouched samples, the filter's input history,
// coefficients a call must not change) keep their exact bits. Results of
// arithmetic must match exactly too, the sign of zero and denormals included,
// with one allowance: when several operands are NaN, which payload the result
// carries depends on the order in which the compiler hands operands to the
// hardware, which nothing fixes. So a NaN computed result only needs to be a
// NaN.
#ifndef BLOCKDSP_TESTS_RESULT_MATCH_H
#define BLOCKDSP_TESTS_RESULT_MATCH_H

#include "sample_values.h"

enum class Match { Bits, Arithmetic };

inline bool matches(float expected, float actual, Match match) {
  if (samples::toBits(expected) == samples::toBits(actual)) return true;
  return match == Match::Arithmetic && expected != expected && actual != actual;
}

#endif
