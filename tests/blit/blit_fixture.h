// A fresh board for each blit test, with helpers to configure the simulated graphics
// core, inject faults and read what the services library traced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blit_context.h"
#include "board/faults.h"
#include "board/screen.h"
#include "board/settings.h"
#include "board/trace.h"
#include "services/backend.h"
#include "support/board_fixture.h"

class BlitTest : public testing_support::BoardTest {
 protected:
  static void Set(const char* key, const char* value) {
    std::string why;
    ASSERT_TRUE(board::settings::Set(key, value, &why)) << why;
  }
  static void Fault(const std::string& spec) {
    std::string why;
    ASSERT_TRUE(board::faults::Add(spec, &why)) << why;
  }
  // The services calls traced so far whose line starts with `prefix`.
  static int Calls(const std::string& prefix) {
    int n = 0;
    for (const auto& line : board::trace::Lines("svc")) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  static void ClearTrace() { board::trace::StartRecording(); }
};
