// The player's dialog: its fields, its start and its layout.
#include "AudioPlayerDlg.h"

// Every figure starts at zero and the driver handle stays invalid until StartDriver runs from
// OnInitDialog; PLAYER_NONE makes play, pause and stop do nothing until a file is opened.
CAudioPlayerDlg::CAudioPlayerDlg(CWnd* pParent)
    : CDialog(CAudioPlayerDlg::IDD, pParent),
      m_nPercent(0),
      m_nBitrate(0),
      m_nSampleRate(0),
      m_nChannels(0),
      m_hDriver(INVALID_HANDLE_VALUE),
      m_nWordPos(0),
      m_pBuffer(NULL),
      m_bFileOpen(false),
      m_dwDataLength(0),
      m_dwBytesInBuffer(0),
      m_dwBytesSent(0),
      m_nState(PLAYER_NONE),
      m_dwDriverA(0),
      m_dwDriverB(0),
      m_dwDriverC(0),
      m_dwIntrTotal(0),
      m_dwIntrPeriod(0),
      m_dwIntrPeriodAvg(0),
      m_dwIntrPeriodMax(0),
      m_dwIntrPeriodMin(0),
      m_dwNormalTime(0),
      m_dwNormalTimeAvg(0),
      m_dwNormalTimeMax(0),
      m_dwNormalTimeMin(0),
      m_dwTotalPlay(0),
      m_dwTotalNormal(0),
      m_fRatio(0) {
  // Without an application object the dialog simply has no icon.
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : NULL;
}

// The file closes with m_file; the buffer and the driver handle go with the process.
CAudioPlayerDlg::~CAudioPlayerDlg() {}

// UpdateData(FALSE) runs this to copy the fields into the controls; UpdateData(TRUE) would parse
// the text controls back into the numeric fields.
void CAudioPlayerDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_PLAYER_PERCENT, m_nPercent);
  DDX_Text(pDX, IDC_PLAYER_FILE, m_strFileName);
  DDX_Text(pDX, IDC_PLAYER_BITRATE, m_nBitrate);
  DDX_Text(pDX, IDC_PLAYER_FS, m_nSampleRate);
  DDX_Text(pDX, IDC_PLAYER_CHANNELS, m_nChannels);
  DDX_Text(pDX, IDC_PROF_INTR_TOTAL, m_dwIntrTotal);
  DDX_Text(pDX, IDC_PROF_INTR_PERIOD, m_dwIntrPeriod);
  DDX_Text(pDX, IDC_PROF_INTR_PERIOD_MIN, m_dwIntrPeriodMin);
  DDX_Text(pDX, IDC_PROF_INTR_PERIOD_AVG, m_dwIntrPeriodAvg);
  DDX_Text(pDX, IDC_PROF_INTR_PERIOD_MAX, m_dwIntrPeriodMax);
  DDX_Text(pDX, IDC_PROF_NORMAL_TIME, m_dwNormalTime);
  DDX_Text(pDX, IDC_PROF_NORMAL_TIME_AVG, m_dwNormalTimeAvg);
  DDX_Text(pDX, IDC_PROF_NORMAL_TIME_MAX, m_dwNormalTimeMax);
  DDX_Text(pDX, IDC_PROF_NORMAL_TIME_MIN, m_dwNormalTimeMin);
  DDX_Text(pDX, IDC_PROF_TOTAL_NORMAL, m_dwTotalNormal);
  DDX_Text(pDX, IDC_PROF_TOTAL_PLAY, m_dwTotalPlay);
  DDX_Text(pDX, IDC_PROF_RATIO, m_fRatio);
  // Binding the sliders here, through CDialog::OnInitDialog, must come before their SetRange calls
  // in OnInitDialog.
  DDX_Control(pDX, IDC_PLAYER_POSITION, m_sliderPos);
  DDX_Control(pDX, IDC_PLAYER_VOLUME, m_sliderVolume);
}

// Both end messages go to OnDriverEnd, which stops the driver and clears the progress.
BEGIN_MESSAGE_MAP(CAudioPlayerDlg, CDialog)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_BN_CLICKED(IDC_PLAYER_OPEN, &CAudioPlayerDlg::OnOpen)
  ON_BN_CLICKED(IDC_PLAYER_PLAY, &CAudioPlayerDlg::OnPlay)
  ON_BN_CLICKED(IDC_PLAYER_PAUSE, &CAudioPlayerDlg::OnPause)
  ON_BN_CLICKED(IDC_PLAYER_STOP, &CAudioPlayerDlg::OnStop)
  ON_BN_CLICKED(IDC_PLAYER_COMMBOX, &CAudioPlayerDlg::OnCommbox)
  ON_MESSAGE(WM_AUDIO_NEED_DATA, &CAudioPlayerDlg::OnDriverNeedData)
  ON_MESSAGE(WM_AUDIO_END, &CAudioPlayerDlg::OnDriverEnd)
  ON_MESSAGE(WM_AUDIO_NOTIFY, &CAudioPlayerDlg::OnDriverNotify)
  ON_MESSAGE(WM_AUDIO_END_ALT, &CAudioPlayerDlg::OnDriverEnd)
END_MESSAGE_MAP()

BOOL CAudioPlayerDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // The fields are zeroed again before the first UpdateData(FALSE) pushes them to the controls.
  m_dwIntrTotal = m_dwIntrPeriod = m_dwIntrPeriodAvg = m_dwIntrPeriodMax = m_dwIntrPeriodMin = 0;
  m_dwNormalTime = m_dwNormalTimeAvg = m_dwNormalTimeMax = m_dwNormalTimeMin = 0;
  m_dwTotalPlay = m_dwTotalNormal = 0;
  m_fRatio = 0;
  m_nPercent = 0;

  // The range 0..100 matches the percent that OnDriverNeedData computes from the bytes sent.
  m_sliderPos.SetRange(0, 100, TRUE);
  m_sliderPos.SetPos(0);
  // OnHScroll ignores this slider, so its position is shown but reaches no driver request.
  m_sliderVolume.SetRange(0, 255, TRUE);
  m_sliderVolume.SetPos(200);
  UpdateData(FALSE);

  m_pBuffer = NULL;
  m_nWordPos = 0;
  m_dwBytesSent = 0;
  m_bFileOpen = false;

  // StartDriver hands the driver the addresses of m_dwDriverA, m_dwDriverB and m_dwDriverC, so the
  // dialog object must outlive the driver's use of them.
  StartDriver();
  m_nState = PLAYER_NONE;
  return TRUE;
}

// A screen taller than wide gets IDD_AUDIO_PLAYER; otherwise, including a square screen, it gets
// IDD_AUDIO_PLAYER_WIDE.
void CAudioPlayerDlg::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/) {
  if (AfxIsDRAEnabled()) {
    DRA::RelayoutDialog(AfxGetResourceHandle(), m_hWnd,
                        GetSystemMetrics(SM_CYSCREEN) > GetSystemMetrics(SM_CXSCREEN)
                            ? MAKEINTRESOURCE(IDD_AUDIO_PLAYER)
                            : MAKEINTRESOURCE(IDD_AUDIO_PLAYER_WIDE));
  }
}

// Neither trackbar steers anything.
void CAudioPlayerDlg::OnHScroll(UINT /*nSBCode*/, UINT /*nPos*/, CScrollBar* /*pScrollBar*/) {}
