// The panel dialog: three buttons, each running one sequence of TV-out requests.
#pragma once

#include <afxwin.h>

#include "resource.h"

class CTvOutPanelDlg : public CDialog {
 public:
  CTvOutPanelDlg(CWnd* pParent = NULL);
  virtual ~CTvOutPanelDlg();

  enum { IDD = IDD_TVOUT_PANEL };

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL OnInitDialog();

  afx_msg void OnTurnOnTv();
  afx_msg void OnTurnOffTv();
  afx_msg void OnHdmiInitialization();

  HICON m_hIcon;

  DECLARE_MESSAGE_MAP()
};

// The panel's one handle to "TVD0:", shared by the three commands; INVALID_HANDLE_VALUE
// while closed.
extern HANDLE g_hTvd;

void HdmiInitialize();
