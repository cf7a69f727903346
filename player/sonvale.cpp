// sonvale, the MP3 offload player: the application runs its one dialog and ends.
#include <aygshell.h>

#include "AudioPlayerDlg.h"

class CAudioPlayerApp : public CWinApp {
 public:
  CAudioPlayerApp();
  ~CAudioPlayerApp() override {}
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAudioPlayerApp, CWinApp)
END_MESSAGE_MAP()

CAudioPlayerApp::CAudioPlayerApp() : CWinApp() {}

CAudioPlayerApp theApp;

BOOL CAudioPlayerApp::InitInstance() {
  SHInitExtraControls();
  SetRegistryKey(_T("Local AppWizard-Generated Applications"));

  CAudioPlayerDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog has ended: FALSE ends the application rather than running a message loop.
  return FALSE;
}
