#include "support/expect_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace testing_support {

void ExpectLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual, const char* file,
                 int line) {
  if (expected == actual) return;
  std::ostringstream s;
  s << "sequence differs (expected | actual):\n";
  size_t n = std::max(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    std::string e = i < expected.size() ? expected[i] : "-";
    std::string a = i < actual.size() ? actual[i] : "-";
    s << (e == a ? "   " : " ! ") << e << std::string(e.size() < 32 ? 32 - e.size() : 1, ' ') << "| " << a << "\n";
  }
  ADD_FAILURE_AT(file, line) << s.str();
}

}  // namespace testing_support
