// CFileDialog over the platform's file-open dialog.
#include <afxdlgs.h>

#include <cstring>
#include <string>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(static_cast<LPCTSTR>(NULL), pParentWnd),
      m_ofn{},
      m_bOpenFileDialog(bOpenFileDialog),
      m_strFilter(lpszFilter),
      m_strDefExt(lpszDefExt),
      m_szFileName{} {
  if (lpszFileName) {
    // The name is measured in char16_t units, so TCHAR is a UTF-16 unit here.
    size_t n = std::char_traits<char16_t>::length(lpszFileName);
    // The name is cut to MAX_PATH - 1 units, so a 300-unit name keeps 259. The zero-filled array
    // keeps the last unit as the terminator.
    if (n >= MAX_PATH) n = MAX_PATH - 1;
    std::memcpy(m_szFileName, lpszFileName, n * sizeof(TCHAR));
  }
  // "text|pattern|...||" becomes the double-terminated list the dialog reads.
  m_strFilter.Replace(u'|', u'\0');
  m_ofn.lStructSize = sizeof m_ofn;
  // An empty filter or extension is passed as NULL, so the dialog shows no filter list and appends
  // no default extension.
  m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? NULL : m_strFilter.GetString();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? NULL : m_strDefExt.GetString();
  // OFN_EXPLORER is always added to the caller's flags.
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  // Only open dialogs are shown; a save dialog returns -1 without showing anything.
  if (!m_bOpenFileDialog) return -1;
  // Owned by the given parent, else by the application's main window.
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : NULL;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : NULL;
  }
  m_ofn.hwndOwner = owner;
  // The buffer and its size are set again before every showing.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  return ::GetOpenFileNameW(&m_ofn) ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

CString CFileDialog::GetFileName() const {
  CString path(m_szFileName);
  int slash = path.ReverseFind(u'\\');
  int other = path.ReverseFind(u'/');
  // The last backslash or slash is used, whichever comes later. With neither present, -1 + 1 = 0
  // keeps the whole path, so "\dir\b.txt" gives "b.txt".
  return path.Mid((slash > other ? slash : other) + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  // Only the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives an empty
  // string.
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}
