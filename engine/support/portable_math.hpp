// Natural logarithm and exponential computed with plain IEEE double
// arithmetic, so that every platform gets the same bits. The C runtimes of
// the targets differ in the last bit for some arguments, and route scores
// and frequency suggestions must not depend on the platform.
#pragma once

namespace morvik::math {

// Within one unit in the last place of the exact result; ln(0) is -inf,
// ln of a negative number NaN.
double ln(double x);
// Within one unit in the last place; overflows to +inf, underflows to 0.
double exp(double x);

}  // namespace morvik::math
