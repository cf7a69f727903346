// The application object: runs the panel dialog once and ends when it closes.
#include "TvOutPanel.h"

#include "TvOutPanelDlg.h"

BEGIN_MESSAGE_MAP(CTvOutPanelApp, CWinApp)
END_MESSAGE_MAP()

CTvOutPanelApp::CTvOutPanelApp() : CWinApp(NULL) {}

CTvOutPanelApp::~CTvOutPanelApp() {}

CTvOutPanelApp theApp;

BOOL CTvOutPanelApp::InitInstance() {
  SetRegistryKey(_T("Local AppWizard-Generated Applications"));

  CTvOutPanelDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();

  // The dialog has closed: end the application rather than start its message pump.
  return FALSE;
}
