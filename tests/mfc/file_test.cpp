// CFile: open modes, read/write/seek over the board's file system, and the exceptions
// its failures throw.
#include <gtest/gtest.h>

#include <afx.h>

#include <fstream>
#include <string>

#include "board/faults.h"
#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

class CFileTest : public testing_support::BoardTest {
 protected:
  std::string HostText(const char* name) { return testing_support::ReadFile(dir_ / "fs" / name); }
  void PutHost(const char* name, const std::string& text) { std::ofstream(dir_ / "fs" / name, std::ios::binary) << text; }
};

// The cause a throwing call raised, or -1 when it did not throw.
template <class Fn>
int ThrownCause(Fn fn, LONG* osError = nullptr) {
  try {
    fn();
  } catch (CFileException* e) {
    int cause = e->m_cause;
    if (osError) *osError = e->m_lOsError;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST_F(CFileTest, OpenModes) {
  PutHost("old.wav", "0123456789");
  struct Case {
    const char16_t* name;
    UINT flags;
    BOOL opens;
    int cause;
    const char* after;  // the file's text once opened and closed; nullptr: no file
  };
  const Case cases[] = {
      {u"\\old.wav", CFile::modeRead | CFile::shareDenyNone, TRUE, CFileException::none, "0123456789"},
      {u"\\old.wav", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, TRUE, CFileException::none, ""},
      {u"\\new.wav", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, TRUE, CFileException::none, ""},
      {u"\\missing.wav", CFile::modeRead, FALSE, CFileException::fileNotFound, nullptr},
      {u"\\missing.wav", CFile::modeWrite, FALSE, CFileException::fileNotFound, nullptr},
      {u"\\no\\such\\dir.wav", CFile::modeCreate | CFile::modeWrite, FALSE, CFileException::badPath, nullptr},
      {u"..\\..\\escape.wav", CFile::modeCreate | CFile::modeWrite, FALSE, CFileException::accessDenied, nullptr},
      {u"\\old2.wav", CFile::modeRead | CFile::modeWrite | CFile::modeReadWrite, FALSE, CFileException::generic, nullptr},
  };
  for (const auto& c : cases) {
    if (c.opens && std::u16string(c.name) == u"\\old.wav") PutHost("old.wav", "0123456789");
    CFile f;
    CFileException e;
    EXPECT_EQ(f.Open(c.name, c.flags, &e), c.opens) << int(&c - cases);
    EXPECT_EQ(e.m_cause, c.cause) << int(&c - cases);
    EXPECT_FALSE(f.Open(c.name, c.flags)) << "open again, or fail again without a record; " << int(&c - cases);
    if (c.after) {
      std::string n(c.name + 1, c.name + std::char_traits<char16_t>::length(c.name));
      EXPECT_EQ(HostText(n.c_str()), c.after) << int(&c - cases);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.wav"));
}

TEST_F(CFileTest, ReadWriteSeekRoundTrip) {
  {
    CFile f;
    ASSERT_TRUE(f.Open(u"\\rec.wav", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    f.Write("RIFF....WAVE", 12);
    f.Write("data", 4);
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    f.Write("\x08\0\0\0", 4);
    EXPECT_EQ(f.GetPosition(), 8u);
    EXPECT_EQ(f.GetLength(), 16u);
    EXPECT_EQ(f.SeekToEnd(), 16u);
    f.Write("!", 1);
    // the destructor closes it
  }
  EXPECT_EQ(HostText("rec.wav"), std::string("RIFF\x08\0\0\0WAVEdata!", 17));
  CFile f(u"\\rec.wav", CFile::modeRead);
  char buf[32] = {};
  EXPECT_EQ(f.Seek(-5, CFile::end), 12);
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // fewer at the end of the file
  EXPECT_EQ(std::string(buf, 5), "data!");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.Seek(-9, CFile::current), 8);
  f.SeekToBegin();
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "RIFF");
  f.Close();
  f.Close();  // a second close does nothing
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);

  CFile keep;  // modeNoTruncate keeps what is there
  ASSERT_TRUE(keep.Open(u"\\rec.wav", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
  EXPECT_EQ(keep.GetLength(), 17u);
  keep.Abort();
  EXPECT_EQ(keep.m_hFile, CFile::hFileNull);
}

TEST_F(CFileTest, FailuresThrowWithTheirCause) {
  PutHost("a.wav", "abc");
  CFile readOnly(u"\\a.wav", CFile::modeRead);
  CFile closed;
  char buf[4];
  LONG os = 0;
  EXPECT_EQ(ThrownCause([&] { readOnly.Write("x", 1); }, &os), CFileException::accessDenied);
  EXPECT_EQ(os, LONG(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ThrownCause([&] { readOnly.Seek(-10, CFile::begin); }, &os), CFileException::badSeek);
  EXPECT_EQ(ThrownCause([&] { readOnly.Seek(0, 7); }), CFileException::badSeek);
  EXPECT_EQ(ThrownCause([&] { closed.Read(buf, 1); }), CFileException::invalidFile);
  EXPECT_EQ(ThrownCause([&] { closed.Write(buf, 1); }), CFileException::invalidFile);
  EXPECT_EQ(ThrownCause([&] { closed.GetLength(); }), CFileException::invalidFile);
  EXPECT_EQ(ThrownCause([&] { CFile missing(u"\\none.wav", CFile::modeRead); }), CFileException::fileNotFound);
  EXPECT_EQ(ThrownCause([&] { readOnly.Read(buf, 3); }), -1);

  std::string error;
  ASSERT_TRUE(board::faults::Add("call ReadFile error 30", &error)) << error;  // ERROR_READ_FAULT
  EXPECT_EQ(ThrownCause([&] { readOnly.Read(buf, 1); }, &os), CFileException::hardIO);
  EXPECT_EQ(os, 30);
  CFile w(u"\\b.wav", CFile::modeCreate | CFile::modeWrite);
  ASSERT_TRUE(board::faults::Add("call WriteFile error 112", &error)) << error;  // ERROR_DISK_FULL
  EXPECT_EQ(ThrownCause([&] { w.Write("x", 1); }), CFileException::diskFull);
  CFile s;  // the first open shares nothing
  CFileException e;
  EXPECT_FALSE(s.Open(u"\\a.wav", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(e.m_lOsError, 32);
}

}  // namespace
