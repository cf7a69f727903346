// Resource and control identifiers of the TV-out panel.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_TVOUT_PANEL 102

#define IDC_TURN_ON_TV 1000
#define IDC_TURN_OFF_TV 1001
#define IDC_HDMI_INIT 1002
