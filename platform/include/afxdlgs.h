// The class library's common dialogs: the file-open dialog.
#pragma once

#include <commdlg.h>

#include "afxwin.h"

class CFileDialog : public CDialog {
 public:
  // The filter is pairs of "text|pattern|", ended by one more "|". Only the open form is
  // built: a save dialog cannot be shown (DoModal gives -1).
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                       CWnd* pParentWnd = NULL);

  OPENFILENAMEW m_ofn;

  // IDOK with a file chosen, IDCANCEL when the user cancelled or the dialog failed.
  INT_PTR DoModal() override;
  // The chosen file: its whole path, its name without folder, the name's extension
  // without the dot (empty when the name has none) and the name without extension.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;  // the filter with its separators as terminators
  CString m_strDefExt;
  TCHAR m_szFileName[MAX_PATH];
};
