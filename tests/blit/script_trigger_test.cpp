// The script's `on CHANNEL PATTERN COMMAND` line: checked at load, and run whenever a
// matching trace line is logged.
#include <filesystem>

#include "blit_fixture.h"
#include "board/script.h"
#include "board/session.h"

namespace {

using ScriptTriggerTest = BlitTest;

TEST_F(ScriptTriggerTest, BadLinesAreRefusedAtLoad) {
  const char* bad[] = {
      "on svc ServicesConnect\n",                     // no command
      "on nochannel ServicesConnect show\n",          // unknown channel
      "on svc ServicesConnect wait 10\n",             // not a command that only looks or arms
      "on svc ServicesConnect fault call\n",          // a bad fault
      "on svc ServicesConnect screenshot\n",          // screenshot without a file
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    board::SessionOptions options;
    options.dir = dir_.string();
    options.scriptText = text;
    options.console = false;
    std::string error;
    EXPECT_FALSE(board::OpenSession(options, &error));
    EXPECT_EQ(error.rfind("script:1: ", 0), 0u) << error;
  }
}

TEST_F(ScriptTriggerTest, RunsOnEveryMatchingLine) {
  OpenBoard("on svc \"ServicesConnect(*) -> 0 *\" screenshot connected.png\n"
            "on svc ServicesDisconnect fault call ServicesConnect\n"
            "on svc ServicesConnec screenshot never.png\n");
  SVC_CONNECTION conn;
  ASSERT_EQ(ServicesConnect(&conn), SVC_OK);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "connected.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "never.png")) << "a pattern ends at a word boundary";
  ASSERT_EQ(ServicesDisconnect(&conn), SVC_OK);
  EXPECT_EQ(ServicesConnect(&conn), SVC_ERROR_GENERIC) << "the fault armed by the trigger";
}

}  // namespace
