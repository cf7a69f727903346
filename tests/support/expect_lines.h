// The one comparator of line sequences: a difference fails the test with both sides
// printed line by line, where the expectation stands.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

void ExpectLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual, const char* file,
                 int line);

}  // namespace testing_support

#define EXPECT_LINES(expected, actual) ::testing_support::ExpectLines(expected, actual, __FILE__, __LINE__)
