// CDialog: a modal dialog from the program's template, run by the dialog manager. The
// dialog window is subclassed on its first message, so its messages go through the
// object's map first; the framework's dialog procedure answers WM_INITDIALOG with
// OnInitDialog and leaves everything else to the dialog manager.
#include <afxwin.h>

#include "mfc/framework.h"

using mfc::Framework;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(NULL), m_pParentWnd(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

BOOL CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hWnd);
  bool first = false;
  if (!w) {
    auto& s = Framework();
    if (!s.creating || s.creating->m_hWnd || !s.creating->SubclassWindow(hWnd)) return FALSE;
    w = s.creating;
    s.creating = nullptr;
    first = true;
  }
  auto* dialog = dynamic_cast<CDialog*>(w);
  if (message == WM_INITDIALOG) return dialog ? dialog->OnInitDialog() : TRUE;
  // The window's first message came before it was subclassed: the map sees it here.
  LRESULT result;
  if (first && w->OnWndMsg(message, wParam, lParam, &result)) return TRUE;
  return FALSE;
}

INT_PTR CDialog::DoModal() {
  if (!m_lpszTemplateName || m_hWnd) return -1;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : NULL;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) owner = main->m_hWnd;
  }
  auto& s = Framework();
  CWnd* outer = s.creating;
  s.creating = this;
  INT_PTR result =
      DialogBoxParamW(AfxGetResourceHandle(), m_lpszTemplateName, owner, AfxDlgProc, reinterpret_cast<LPARAM>(this));
  if (s.creating == this) s.creating = outer;
  if (m_hWnd) UnsubclassWindow();  // the window is gone: the object is free for another run
  return result;
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // the user has been told which field is wrong
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
