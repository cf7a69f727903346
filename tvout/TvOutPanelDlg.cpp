// The panel dialog's frame: icon, data exchange and the message map of its buttons. The
// commands themselves are in TvOutRequests.cpp.
#include "TvOutPanelDlg.h"

CTvOutPanelDlg::CTvOutPanelDlg(CWnd* pParent) : CDialog(CTvOutPanelDlg::IDD, pParent) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CTvOutPanelDlg::~CTvOutPanelDlg() {}

void CTvOutPanelDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CTvOutPanelDlg, CDialog)
  ON_BN_CLICKED(IDC_TURN_ON_TV, &CTvOutPanelDlg::OnTurnOnTv)
  ON_BN_CLICKED(IDC_TURN_OFF_TV, &CTvOutPanelDlg::OnTurnOffTv)
  ON_BN_CLICKED(IDC_HDMI_INIT, &CTvOutPanelDlg::OnHdmiInitialization)
END_MESSAGE_MAP()

BOOL CTvOutPanelDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  return TRUE;
}
