// Calls the headers declare but the platform does not provide yet fail as their
// documentation allows, with ERROR_CALL_NOT_IMPLEMENTED and a trace line naming them.
#include <windows.h>

#include <algorithm>
#include <functional>

#include "board/trace.h"
#include "support/board_fixture.h"

namespace {

using NotImplemented = testing_support::BoardTest;

TEST_F(NotImplemented, FailsWithItsErrorAndATraceLine) {
  struct Case {
    const char* call;
    const char* channel;
    std::function<bool()> failed;
  } const cases[] = {
      {"ExtEscape", "gdi", [] { return ExtEscape(nullptr, 0x20100, 0, nullptr, 0, nullptr) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    auto lines = board::trace::Lines(c.channel);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(c.call) + " not implemented"), lines.end());
  }
}

}  // namespace
