// CString over its own terminated UTF-16 buffer; the operations work on string views
// and formatting goes through the platform's wide printf.
#include <afx.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/strings.h"

namespace {

// A null pointer counts as an empty text of length 0.
size_t Length(LPCTSTR psz) { return psz ? std::char_traits<char16_t>::length(psz) : 0; }

std::u16string_view View(LPCTSTR psz) { return std::u16string_view(psz ? psz : u"", Length(psz)); }

// Only ASCII A-Z are folded, so other letters compare by their exact code unit.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Blank means a space or tab, line feed, vertical tab, form feed or carriage return.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A (first, count) window of a text of `size` units, clamped into the text.
void Clamp(int size, int* first, int* count) {
  // For example, with size 5, first 3 and count 10, count becomes 2; a first of -2 becomes 0.
  if (*first < 0) *first = 0;
  if (*first > size) *first = size;
  if (*count < 0) *count = 0;
  if (*count > size - *first) *count = size - *first;
}

int Int(size_t n) { return static_cast<int>(n); }

}  // namespace

// Reserve grows the buffer but never shrinks it, and it keeps the current text. m_nAllocLength
// excludes the terminator, hence the n + 1.
void CString::Reserve(int n) {
  // A string with no buffer always allocates, even for n = 0, so GetBuffer never returns null.
  if (m_pchData && n <= m_nAllocLength) return;
  auto* buffer = new TCHAR[static_cast<size_t>(n) + 1];
  if (m_nDataLength) std::memcpy(buffer, m_pchData, static_cast<size_t>(m_nDataLength) * sizeof(TCHAR));
  buffer[m_nDataLength] = 0;
  delete[] m_pchData;
  m_pchData = buffer;
  m_nAllocLength = n;
}

// A negative n gives an empty string.
void CString::Assign(const TCHAR* p, int n) {
  if (n < 0) n = 0;
  if (m_pchData && n <= m_nAllocLength) {
    // memmove is used because p may point into this buffer, as TrimLeft's pointer does.
    if (n) std::memmove(m_pchData, p, static_cast<size_t>(n) * sizeof(TCHAR));
  } else {
    // The old buffer goes only after the copy: p may lie in it.
    auto* buffer = new TCHAR[static_cast<size_t>(n) + 1];
    if (n) std::memcpy(buffer, p, static_cast<size_t>(n) * sizeof(TCHAR));
    delete[] m_pchData;
    m_pchData = buffer;
    m_nAllocLength = n;
  }
  m_nDataLength = n;
  m_pchData[n] = 0;
}

// The copy uses the stored length, not a scan for 0, so embedded zeros such as the dialog's filter
// separators survive.
CString::CString(const CString& other) { Assign(other.GetString(), other.m_nDataLength); }

CString::CString(CString&& other) noexcept
    : m_pchData(other.m_pchData), m_nDataLength(other.m_nDataLength), m_nAllocLength(other.m_nAllocLength) {
  // The moved-from string is left with no buffer and zero lengths.
  other.m_pchData = nullptr;
  other.m_nDataLength = other.m_nAllocLength = 0;
}

CString::~CString() { delete[] m_pchData; }

CString& CString::operator=(const CString& other) {
  Assign(other.GetString(), other.m_nDataLength);
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    delete[] m_pchData;
    m_pchData = other.m_pchData;
    m_nDataLength = other.m_nDataLength;
    m_nAllocLength = other.m_nAllocLength;
    other.m_pchData = nullptr;
    other.m_nDataLength = other.m_nAllocLength = 0;
  }
  return *this;
}

CString::CString(LPCTSTR psz) {
  // A pointer value small enough to be a resource ID is loaded from the string table instead of
  // being read as text.
  if (psz && IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    return;
  }
  Assign(psz, Int(Length(psz)));
}

CString::CString(LPCTSTR pch, int nLength) {
  // A null pointer or a count of zero or less gives an empty string.
  if (pch && nLength > 0) Assign(pch, nLength);
}

CString::CString(TCHAR ch, int nRepeat) {
  if (nRepeat <= 0) return;
  std::u16string text(static_cast<size_t>(nRepeat), ch);
  Assign(text.data(), nRepeat);
}

CString& CString::operator=(LPCTSTR psz) {
  Assign(psz, Int(Length(psz)));
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  Assign(&ch, 1);
  return *this;
}

void CString::Empty() {
  // The buffer and its capacity are kept; only the length drops to 0.
  if (m_pchData) m_pchData[0] = 0;
  m_nDataLength = 0;
}

TCHAR CString::GetAt(int nIndex) const {
  // An index out of range yields 0 instead of failing.
  return nIndex >= 0 && nIndex < m_nDataLength ? m_pchData[nIndex] : TCHAR(0);
}

void CString::SetAt(int nIndex, TCHAR ch) {
  // A write outside the text is ignored.
  if (nIndex >= 0 && nIndex < m_nDataLength) m_pchData[nIndex] = ch;
}

CString& CString::operator+=(const CString& other) { return *this += other.GetString(); }

CString& CString::operator+=(LPCTSTR psz) {
  // The joined text is built in a separate string before Assign replaces the buffer.
  std::u16string text(View(GetString()));
  text += View(psz);  // psz may be this string's own text: it is read before anything changes
  Assign(text.data(), Int(text.size()));
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  TCHAR unit[2] = {ch, 0};
  std::u16string text(View(GetString()));
  text.append(unit, 1);
  Assign(text.data(), Int(text.size()));
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, LPCTSTR b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(LPCTSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, TCHAR b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(TCHAR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

int CString::Compare(LPCTSTR psz) const {
  // The comparison uses code-unit order, not the locale, and the result is reduced to -1, 0 or 1.
  int c = View(GetString()).compare(View(psz));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCTSTR psz) const {
  std::u16string_view self = View(GetString()), other = View(psz);
  size_t n = std::min(self.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = FoldAscii(self[i]), b = FoldAscii(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter one sorts first, so "ab" comes before
  // "abc".
  return self.size() < other.size() ? -1 : self.size() > other.size() ? 1 : 0;
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

// The whole length is passed as the count, and Clamp cuts it to what follows iFirst.
CString CString::Mid(int iFirst) const { return Mid(iFirst, m_nDataLength); }

CString CString::Mid(int iFirst, int nCount) const {
  Clamp(m_nDataLength, &iFirst, &nCount);
  return CString(GetString() + iFirst, nCount);
}

CString CString::Right(int nCount) const {
  // An oversized count takes the whole text, so Right(10) of "abc" gives "abc".
  nCount = std::clamp(nCount, 0, m_nDataLength);
  return Mid(m_nDataLength - nCount, nCount);
}

int CString::Find(TCHAR ch, int iStart) const {
  // Starting at the length or beyond returns -1. The substring Find still accepts a start equal to
  // the length.
  if (iStart < 0 || iStart >= m_nDataLength) return -1;
  size_t at = View(GetString()).find(ch, static_cast<size_t>(iStart));
  return at == std::u16string_view::npos ? -1 : Int(at);
}

int CString::Find(LPCTSTR pszSub, int iStart) const {
  if (iStart < 0 || iStart > m_nDataLength) return -1;
  // An empty pszSub matches at iStart.
  size_t at = View(GetString()).find(View(pszSub), static_cast<size_t>(iStart));
  return at == std::u16string_view::npos ? -1 : Int(at);
}

int CString::ReverseFind(TCHAR ch) const {
  size_t at = View(GetString()).rfind(ch);
  return at == std::u16string_view::npos ? -1 : Int(at);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  size_t at = View(GetString()).find_first_of(View(pszCharSet));
  return at == std::u16string_view::npos ? -1 : Int(at);
}

CString& CString::MakeUpper() {
  // Only ASCII a-z are changed.
  for (int i = 0; i < m_nDataLength; ++i)
    if (m_pchData[i] >= u'a' && m_pchData[i] <= u'z') m_pchData[i] = static_cast<char16_t>(m_pchData[i] - u'a' + u'A');
  return *this;
}

CString& CString::MakeLower() {
  for (int i = 0; i < m_nDataLength; ++i) m_pchData[i] = FoldAscii(m_pchData[i]);
  return *this;
}

CString& CString::TrimLeft() {
  int n = 0;
  while (n < m_nDataLength && IsBlank(m_pchData[n])) ++n;
  // Assign moves the kept tail to the front of the same buffer.
  if (n) Assign(m_pchData + n, m_nDataLength - n);
  return *this;
}

CString& CString::TrimRight() {
  int n = m_nDataLength;
  while (n > 0 && IsBlank(m_pchData[n - 1])) --n;
  if (n < m_nDataLength) Assign(m_pchData, n);
  return *this;
}

// TrimRight runs first, so TrimLeft moves only the text that is kept.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  int n = 0;
  for (int i = 0; i < m_nDataLength; ++i)
    if (m_pchData[i] == chOld) m_pchData[i] = chNew, ++n;
  return n;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  std::u16string from(View(pszOld)), to(View(pszNew)), text(View(GetString()));
  if (from.empty()) return 0;
  int n = 0;
  // The next search starts after the inserted text, so a replacement is not searched again: "a" →
  // "aa" on "aa" gives "aaaa" with 2 replacements.
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++n;
  }
  // When nothing matched, the buffer is left untouched.
  if (n) Assign(text.data(), Int(text.size()));
  return n;
}

int CString::Insert(int iIndex, LPCTSTR psz) {
  std::u16string text(View(GetString()));
  // The index is clamped, so Insert(99, s) appends and a negative index prepends.
  text.insert(static_cast<size_t>(std::clamp(iIndex, 0, m_nDataLength)), View(psz));
  Assign(text.data(), Int(text.size()));
  return m_nDataLength;
}

int CString::Delete(int iIndex, int nCount) {
  Clamp(m_nDataLength, &iIndex, &nCount);
  if (nCount) {
    std::u16string text(View(GetString()));
    text.erase(static_cast<size_t>(iIndex), static_cast<size_t>(nCount));
    Assign(text.data(), Int(text.size()));
  }
  return m_nDataLength;
}

void CString::Format(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  // The result is built apart from this string before Assign, so the format or an argument may be
  // this string's own text.
  std::u16string text = kernel::FormatWide(pszFormat, args, true);
  Assign(text.data(), Int(text.size()));
}

void CString::AppendFormat(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  // The current text is copied before formatting, so arguments may refer to it.
  std::u16string text(View(GetString()));
  text += kernel::FormatWide(pszFormat, args, true);
  va_end(args);
  Assign(text.data(), Int(text.size()));
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  // The capacity never drops below the current length. The caller may write nMinBufLength units
  // plus a terminator.
  Reserve(std::max(nMinBufLength, m_nDataLength));
  return m_pchData;
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  nNewLength = std::max(nNewLength, 0);
  Reserve(nNewLength);
  m_nDataLength = nNewLength;
  m_pchData[nNewLength] = 0;
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (!m_pchData) return;
  // A negative length means the text is measured up to its first 0 within the capacity. For
  // example, GetBuffer(10), writing "hi" and then ReleaseBuffer() gives length 2.
  if (nNewLength < 0) {
    nNewLength = 0;
    while (nNewLength < m_nAllocLength && m_pchData[nNewLength]) ++nNewLength;
  }
  // The length is capped at the capacity so the terminator always fits.
  m_nDataLength = std::min(nNewLength, m_nAllocLength);
  m_pchData[m_nDataLength] = 0;
}

BOOL CString::LoadString(UINT nID) {
  Empty();
  // A string table entry holds at most 65535 units.
  std::u16string buffer(65536, u'\0');
  int n = ::LoadStringW(AfxGetResourceHandle(), nID, buffer.data(), Int(buffer.size()));
  // A missing entry returns FALSE and leaves the string empty, because Empty already ran.
  if (n <= 0) return FALSE;
  Assign(buffer.data(), n);
  return TRUE;
}
