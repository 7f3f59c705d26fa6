// How long one case of hostile input (a script or document built to run for
// ever) may take in a test: beyond the budgets and bounds that stop it (a
// layer script's clock budget, 10 s and 40 s in the sanitizer build, the
// longest of them), far below input that is never stopped. The sanitizer build runs several
// times slower, and a test machine may have two cores busy with other tests.
#ifndef TAVU_TESTS_TEST_SUPPORT_HOSTILE_TIME_H
#define TAVU_TESTS_TEST_SUPPORT_HOSTILE_TIME_H

#include <chrono>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kHostileCaseTimeLimit(60);
#else
constexpr std::chrono::seconds kHostileCaseTimeLimit(15);
#endif

} // namespace test_support

#endif
