// Resource and control identifiers of the voice recorder.
#pragma once

// Strings
#define IDS_APP_TITLE 1
#define IDS_CLASS_NAME 3

// Icons, menus, accelerators
#define IDI_RECORD 101
#define IDR_MAINMENU 102
#define IDR_ACCELERATORS 3

// Dialogs
#define IDD_ABOUTBOX 103
#define IDD_OPTION 104
#define IDD_VOLUME 105

// Button bitmaps
#define IDB_PLAY 109
#define IDB_VOLUME 123
#define IDB_SKIP_END 124
#define IDB_RECORD 126
#define IDB_STOP 127
#define IDB_SKIP_START 128
#define IDB_PAUSE 129
#define IDB_SKIP_END_OFF 131
#define IDB_PLAY_OFF 132
#define IDB_RECORD_OFF 133
#define IDB_SKIP_START_OFF 134
#define IDB_STOP_OFF 136

// Menu and accelerator commands
#define IDM_CLOSE 40002
#define IDM_ABOUT 40003
#define IDM_OPTION 40004
#define IDM_DELETE 40005
#define IDM_RENAME 40006

// Controls of the main window
#define IDC_COMMANDBAR 1
#define IDC_FILELIST 2
#define IDC_POSITION 300
#define IDC_RECORD 2000
#define IDC_STOP 2001
#define IDC_PLAY 2002
#define IDC_PAUSE 2004
#define IDC_SKIP_START 2005
#define IDC_SKIP_END 2007
#define IDC_VOLUME 2008
#define IDC_RECORD_OFF 2012
#define IDC_STOP_OFF 2013
#define IDC_PLAY_OFF 2014
#define IDC_SKIP_START_OFF 2016
#define IDC_SKIP_END_OFF 2017

// Controls of the dialogs
#define IDC_STATIC (-1)
#define IDC_VOLUME_SLIDER 1001
#define IDC_SAMPLE_RATE 2009
#define IDC_BITS 2010
#define IDC_CHANNELS 2011

// Window timers of the main window
#define IDT_SLIDER_STEP 1
#define IDT_RECORD_TICK 10
#define IDT_KEY_HOLD 11
