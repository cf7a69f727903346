// CString: the class library's text, UTF-16 units as the device's UNICODE builds keep them.
// Positions and counts are in units; a position or count out of range is clamped, as the
// library does, never read outside the text.
#pragma once

#include <windows.h>

class CString {
 public:
  CString() = default;
  CString(const CString& other);
  CString(CString&& other) noexcept;
  // A resource id given as MAKEINTRESOURCE(id) loads that string from the string table.
  CString(LPCTSTR psz);
  CString(LPCTSTR pch, int nLength);
  CString(TCHAR ch, int nRepeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(LPCTSTR psz);
  CString& operator=(TCHAR ch);

  operator LPCTSTR() const { return m_pchData ? m_pchData : u""; }
  LPCTSTR GetString() const { return m_pchData ? m_pchData : u""; }
  int GetLength() const { return m_nDataLength; }
  BOOL IsEmpty() const { return m_nDataLength == 0; }
  void Empty();
  // A unit; 0 for a position outside the text.
  TCHAR GetAt(int nIndex) const;
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
  void SetAt(int nIndex, TCHAR ch);

  CString& operator+=(const CString& other);
  CString& operator+=(LPCTSTR psz);
  CString& operator+=(TCHAR ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, TCHAR b);
  friend CString operator+(TCHAR a, const CString& b);

  // <0, 0 or >0 as the texts order by their units; CompareNoCase folds ASCII letters.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;
  friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }

  CString Left(int nCount) const;
  CString Mid(int iFirst) const;
  CString Mid(int iFirst, int nCount) const;
  CString Right(int nCount) const;
  // The position of the first match at or after iStart, or -1.
  int Find(TCHAR ch, int iStart = 0) const;
  int Find(LPCTSTR pszSub, int iStart = 0) const;
  // The position of the last ch, or -1.
  int ReverseFind(TCHAR ch) const;
  // The position of the first unit that is in pszCharSet, or -1.
  int FindOneOf(LPCTSTR pszCharSet) const;

  // ASCII letters only, as the device's run-time does for these.
  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  // The number of replacements.
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  // The new length.
  int Insert(int iIndex, LPCTSTR psz);
  int Delete(int iIndex, int nCount = 1);

  // printf-style: %d %i %u %x %s %c %f %e %g with flags, widths and precisions; %s takes a
  // wide text (pass a CString as (LPCTSTR)s). The result replaces the text.
  void Format(LPCTSTR pszFormat, ...);
  void FormatV(LPCTSTR pszFormat, va_list args);
  void AppendFormat(LPCTSTR pszFormat, ...);

  // A writable buffer of at least nMinBufLength units plus the terminator, holding the
  // text. ReleaseBuffer(-1) takes the length up to the first terminator in the buffer;
  // another length (clamped to the buffer) is taken as it is.
  LPTSTR GetBuffer(int nMinBufLength);
  LPTSTR GetBuffer() { return GetBuffer(0); }
  LPTSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);

  // From the program's string table; FALSE (and the text empty) when there is none.
  BOOL LoadString(UINT nID);

 private:
  // Replaces the text with n units from p, which may lie in this string's own buffer.
  void Assign(const TCHAR* p, int n);
  // Room for at least n units and the terminator, keeping the text.
  void Reserve(int n);

  TCHAR* m_pchData = nullptr;  // terminated; null until the string first holds something
  int m_nDataLength = 0;
  int m_nAllocLength = 0;  // units the buffer holds before its terminator
};

inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
inline bool operator!=(LPCTSTR a, const CString& b) { return !(b == a); }
