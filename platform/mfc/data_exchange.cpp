// Data exchange between a dialog's controls and its members: UpdateData, the text
// fields with their parse prompts, and control objects bound to their controls.
#include <afxwin.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>


namespace {

// The framework's prompts for a field that does not parse.
const WCHAR kParseInt[] = u"Please enter an integer.";
const WCHAR kParseUInt[] = u"Please enter a positive integer.";
const WCHAR kParseReal[] = u"Please enter a number.";

std::u16string TextOf(HWND hwnd) {
  CString text;
  CWnd::FromHandle(hwnd)->GetWindowText(text);
  return std::u16string(static_cast<LPCTSTR>(text));
}

// Sets the text only when it differs, so that showing the same figures again neither
// flickers nor moves the caret.
void ShowText(HWND hwnd, LPCTSTR text) {
  if (TextOf(hwnd) != text) ::SetWindowTextW(hwnd, text);
}

// The field as ASCII without the blanks around it; false when it holds anything else.
bool Trimmed(const std::u16string& text, std::string* out) {
  size_t b = text.find_first_not_of(u" \t\r\n");
  size_t e = text.find_last_not_of(u" \t\r\n");
  out->clear();
  if (b == std::u16string::npos) return true;
  for (size_t i = b; i <= e; ++i) {
    if (text[i] >= 0x80 || text[i] == 0) return false;
    out->push_back(static_cast<char>(text[i]));
  }
  return true;
}

bool ParseInt(const std::u16string& text, int* value) {
  std::string s;
  if (!Trimmed(text, &s) || s.empty()) return false;
  size_t digits = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (digits == s.size() || s.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  errno = 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseUInt(const std::u16string& text, DWORD* value) {
  std::string s;
  if (!Trimmed(text, &s) || s.empty()) return false;
  size_t digits = s[0] == '+' ? 1 : 0;
  if (digits == s.size() || s.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull) return false;
  *value = static_cast<DWORD>(v);
  return true;
}

bool ParseReal(const std::u16string& text, float* value) {
  std::string s;
  if (!Trimmed(text, &s) || s.empty()) return false;
  // Decimal forms only: digits, a point, an exponent and signs.
  if (s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  *value = static_cast<float>(v);
  return true;
}

// A prompt over the dialog, then the field gets the focus and the exchange stops.
[[noreturn]] void Reject(CDataExchange* pDX, LPCTSTR prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

}  // namespace

// ---------------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
  if (CWnd* item = GetDlgItem(nID)) item->SetWindowText(lpszString);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL), m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  CWnd* item = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : NULL;
  m_hWndLastControl = item ? item->m_hWnd : NULL;
  m_bEditLastControl = FALSE;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = h != NULL;
  return h;
}

void CDataExchange::Fail() {
  if (m_hWndLastControl) {
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    ::SetFocus(m_hWndLastControl);
  }
  throw new CUserException;
}

// A field whose control is missing is left alone: neither shown nor read.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    int v;
    if (!ParseInt(TextOf(h), &v)) Reject(pDX, kParseInt);
    value = v;
  } else {
    CString text;
    text.Format(u"%d", value);
    ShowText(h, text);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    DWORD v;
    if (!ParseUInt(TextOf(h), &v)) Reject(pDX, kParseUInt);
    value = v;
  } else {
    CString text;
    text.Format(u"%lu", value);
    ShowText(h, text);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    float v;
    if (!ParseReal(TextOf(h), &v)) Reject(pDX, kParseReal);
    value = v;
  } else {
    CString text;
    text.Format(u"%.*g", FLT_DIG, static_cast<double>(value));
    ShowText(h, text);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    CWnd::FromHandle(h)->GetWindowText(value);
  } else {
    ShowText(h, value);
  }
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd) return;  // bound by an earlier exchange
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h) rControl.SubclassWindow(h);
}
