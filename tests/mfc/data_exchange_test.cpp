// Data exchange: members shown in their fields, fields read back, and the framework's
// prompt for a field that does not parse, which stops the exchange and focuses the field.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <string>

#include "board/clock.h"
#include "support/board_fixture.h"

namespace {

enum { kInt = 11, kDword = 12, kFloat = 13, kText = 14, kMissing = 99 };

class CFieldsWnd : public CWnd {
 public:
  int m_nValue = 0;
  DWORD m_dwValue = 0;
  float m_fValue = 0;
  CString m_strValue;
  int m_nMissing = 5;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kInt, m_nValue);
    DDX_Text(pDX, kDword, m_dwValue);
    DDX_Text(pDX, kFloat, m_fValue);
    DDX_Text(pDX, kText, m_strValue);
    DDX_Text(pDX, kMissing, m_nMissing);
  }
};

struct ExchangeStalled {};

class DataExchange : public testing_support::BoardTest {
 protected:
  // A fresh board answering `script`, with a top-level window and its four fields.
  void Open(const std::string& script) {
    OpenBoard(script);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Field";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"Field", u"fields", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(top);
    for (int id : {kInt, kDword, kFloat, kText}) {
      HWND f = CreateWindowExW(0, u"Field", u"", WS_CHILD | WS_VISIBLE, 0, 20 * id, 100, 16, top,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), NULL, NULL);
      ASSERT_TRUE(f);
    }
    ASSERT_TRUE(wnd_.Attach(top));
    board::After(5000, [] { throw ExchangeStalled{}; });
  }
  void TearDown() override {
    wnd_.Detach();
    BoardTest::TearDown();
  }
  HWND Field(int id) { return wnd_.GetDlgItem(id)->m_hWnd; }
  std::u16string Text(int id) {
    CString s;
    wnd_.GetDlgItem(id)->GetWindowText(s);
    return std::u16string(s);
  }

  CFieldsWnd wnd_;
};

TEST_F(DataExchange, MembersAreShownInTheirFormats) {
  struct Case {
    int n;
    DWORD dw;
    float f;
    const char16_t* s;
    const char16_t* shown[4];
  } const cases[] = {
      {0, 0, 0.0f, u"", {u"0", u"0", u"0", u""}},
      {-1, 4294967295u, 12.5f, u"song.mp3", {u"-1", u"4294967295", u"12.5", u"song.mp3"}},
      {44100, 7, 1.0f / 3, u"x", {u"44100", u"7", u"0.333333", u"x"}},
      {0, 0, 1234567.0f, u"", {u"0", u"0", u"1.23457e+06", u""}},
  };
  Open("");
  for (const auto& c : cases) {
    wnd_.m_nValue = c.n, wnd_.m_dwValue = c.dw, wnd_.m_fValue = c.f, wnd_.m_strValue = c.s;
    EXPECT_TRUE(wnd_.UpdateData(FALSE));
    int i = 0;
    for (int id : {kInt, kDword, kFloat, kText}) EXPECT_EQ(Text(id), c.shown[i++]) << id;
  }
  EXPECT_EQ(wnd_.m_nMissing, 5) << "a missing field is left alone";
}

TEST_F(DataExchange, FieldsThatDoNotParsePromptAndKeepTheFocus) {
  struct Case {
    int field;
    const char16_t* text;
    const char* prompt;  // null: the field parses
    double value;        // what the member then holds
  } const cases[] = {
      {kInt, u"42", nullptr, 42},
      {kInt, u" -17 ", nullptr, -17},
      {kInt, u"+3", nullptr, 3},
      {kInt, u"2147483647", nullptr, 2147483647.0},
      {kInt, u"", "Please enter an integer.", 0},
      {kInt, u"12a", "Please enter an integer.", 0},
      {kInt, u"1.5", "Please enter an integer.", 0},
      {kInt, u"-", "Please enter an integer.", 0},
      {kInt, u"2147483648", "Please enter an integer.", 0},
      {kInt, u"\u0661", "Please enter an integer.", 0},  // a digit, but not an ASCII one
      {kDword, u"4294967295", nullptr, 4294967295.0},
      {kDword, u"0", nullptr, 0},
      {kDword, u"-1", "Please enter a positive integer.", 0},
      {kDword, u"-0", "Please enter a positive integer.", 0},
      {kDword, u"4294967296", "Please enter a positive integer.", 0},
      {kDword, u"abc", "Please enter a positive integer.", 0},
      {kFloat, u"12.5", nullptr, 12.5},
      {kFloat, u"-1e3", nullptr, -1000},
      {kFloat, u".5", nullptr, 0.5},
      {kFloat, u"1e39", "Please enter a number.", 0},
      {kFloat, u"nan", "Please enter a number.", 0},
      {kFloat, u"inf", "Please enter a number.", 0},
      {kFloat, u"1.2.3", "Please enter a number.", 0},
      {kFloat, u"", "Please enter a number.", 0},
      {kText, u"any text at all", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Open("wait 5\nok\n");
    wnd_.m_nValue = 0, wnd_.m_dwValue = 0, wnd_.m_fValue = 0, wnd_.m_strValue.Empty();
    // Every field valid, then the one under test.
    for (auto [id, text] : {std::pair{kInt, u"1"}, {kDword, u"2"}, {kFloat, u"3"}, {kText, u"four"}})
      SetWindowTextW(Field(id), text);
    SetWindowTextW(Field(c.field), c.text);
    SetFocus(NULL);
    testing::internal::CaptureStderr();
    BOOL ok = wnd_.UpdateData(TRUE);
    std::string err = testing::internal::GetCapturedStderr();
    if (!c.prompt) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(err, "");
      double got = c.field == kInt     ? static_cast<double>(wnd_.m_nValue)
                   : c.field == kDword ? static_cast<double>(wnd_.m_dwValue)
                                       : static_cast<double>(wnd_.m_fValue);
      if (c.field != kText) {
        EXPECT_EQ(got, c.value);
      }
      EXPECT_EQ(std::u16string(wnd_.m_strValue), c.field == kText ? c.text : u"four");
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, std::string("[MessageBox] mfc_tests: ") + c.prompt + "\n");
    EXPECT_EQ(GetFocus(), Field(c.field)) << "the field that failed has the focus";
    // The fields before it were read; it and those after it were not.
    EXPECT_EQ(wnd_.m_nValue, c.field > kInt ? 1 : 0);
    EXPECT_EQ(wnd_.m_dwValue, c.field > kDword ? 2u : 0u);
    EXPECT_TRUE(wnd_.m_strValue.IsEmpty());
  }
}

}  // namespace
