// The TV-out panel application.
#pragma once

#include <afxwin.h>

class CTvOutPanelApp : public CWinApp {
 public:
  CTvOutPanelApp();
  virtual ~CTvOutPanelApp();

 public:
  // Runs the panel dialog modally, then returns FALSE so the application exits.
  virtual BOOL InitInstance();

  DECLARE_MESSAGE_MAP()
};

extern CTvOutPanelApp theApp;
