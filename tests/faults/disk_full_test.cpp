// A full disk at every block boundary of a year's file.

#include <gtest/gtest.h>

namespace zolt::testing {
namespace {

TEST(DiskFull, NotBuiltYet) { GTEST_SKIP() << "not built yet"; }

}  // namespace
}  // namespace zolt::testing
