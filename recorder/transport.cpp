#include "transport.h"

#include <stdlib.h>

#include <commctrl.h>

#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "wave_devices.h"

namespace {

// What an operation does to one button: show or hide it, enable or disable it, or leave
// either alone.
enum Change { Keep, Off, On };

struct ButtonChange {
  int id;
  Change show;
  Change enable;
};

// The columns of the button table. The grey twins sit in their live buttons' places and
// are always disabled; Pause shares the place of Stop.
const ButtonChange kInitButtons[] = {
    {IDC_RECORD, Keep, On},      {IDC_STOP, Off, Off},     {IDC_PLAY, Off, Off},
    {IDC_PAUSE, Off, Off},       {IDC_SKIP_START, Off, Off}, {IDC_SKIP_END, Off, Off},
};
const ButtonChange kRecordButtons[] = {
    {IDC_RECORD, Off, Off},     {IDC_STOP, On, On},         {IDC_PLAY, Off, Off},
    {IDC_PAUSE, Off, Off},      {IDC_SKIP_START, Off, Off}, {IDC_SKIP_END, Off, Off},
    {IDC_RECORD_OFF, On, Keep}, {IDC_STOP_OFF, Off, Keep},  {IDC_PLAY_OFF, On, Keep},
    {IDC_SKIP_START_OFF, On, Keep}, {IDC_SKIP_END_OFF, On, Keep},
};
const ButtonChange kStopButtons[] = {
    {IDC_RECORD, On, On},        {IDC_STOP, Off, Off},      {IDC_PLAY, On, On},
    {IDC_PAUSE, Keep, On},       {IDC_SKIP_START, On, On},  {IDC_SKIP_END, On, On},
    {IDC_RECORD_OFF, Off, Keep}, {IDC_STOP_OFF, On, Keep},  {IDC_PLAY_OFF, Off, Keep},
    {IDC_SKIP_START_OFF, Off, Keep}, {IDC_SKIP_END_OFF, Off, Keep},
};
const ButtonChange kPlayButtons[] = {
    {IDC_RECORD, Off, Off},     {IDC_STOP, Off, Off},      {IDC_PLAY, Off, Off},
    {IDC_PAUSE, On, On},        {IDC_SKIP_START, On, On},  {IDC_SKIP_END, Keep, On},
    {IDC_RECORD_OFF, On, Keep}, {IDC_STOP_OFF, Off, Keep}, {IDC_PLAY_OFF, On, Keep},
    {IDC_SKIP_START_OFF, Off, Keep},
};
const ButtonChange kPauseButtons[] = {
    {IDC_RECORD, On, On},        {IDC_STOP, Off, Off},     {IDC_PLAY, On, On},
    {IDC_PAUSE, Off, Off},       {IDC_SKIP_START, On, Off}, {IDC_SKIP_END, Keep, Off},
    {IDC_RECORD_OFF, Off, Keep}, {IDC_STOP_OFF, On, Keep}, {IDC_PLAY_OFF, Off, Keep},
    {IDC_SKIP_START_OFF, Off, Keep},
};

// Shows and hides first, then enables and disables.
template <size_t N>
void ApplyButtons(HWND hWnd, const ButtonChange (&column)[N]) {
  for (const ButtonChange& c : column)
    if (c.show != Keep) ShowWindow(GetDlgItem(hWnd, c.id), c.show == On ? SW_SHOW : SW_HIDE);
  for (const ButtonChange& c : column)
    if (c.enable != Keep) EnableWindow(GetDlgItem(hWnd, c.id), c.enable == On);
}

void KillTransportTimers(HWND hWnd) {
  KillTimer(hWnd, IDT_RECORD_TICK);
  KillTimer(hWnd, IDT_SLIDER_STEP);
}

void ResetSlider(HWND hWnd) { SendMessageW(GetDlgItem(hWnd, IDC_POSITION), TBM_SETPOS, TRUE, 0); }

}  // namespace

void ResetTransportState() {
  g_msPosition = 0;
  g_msTotal = 0;
  g_cbData = 0;
  g_recorder.SetBufferSeconds(CAPTURE_SECONDS);
}

void InitTransportButtons(HWND hWnd) { ApplyButtons(hWnd, kInitButtons); }

void StartRecording(HWND hWnd) {
  ApplyButtons(hWnd, kRecordButtons);
  g_bSliderRunning = true;  // the count goes on from where it is
  g_recorder.Probe(g_nSampleRate, g_nBitsPerSample);  // it shows its own messages
  g_player.Close();  // no playback may read the buffer freed below

  // The recording keeps the rate and sample size in force now, whatever the Option
  // dialog sets while it runs.
  g_cbCapture = g_recorder.GetBufferSize();
  g_nDataRate = g_nSampleRate;
  g_nDataBits = g_nBitsPerSample;
  g_nDataChannels = 1;

  free(g_pAudio);
  g_cbData = 0;
  g_bCaptureFailed = false;
  g_pAudio = (BYTE*)malloc(g_cbCapture);
  if (g_pAudio == NULL) {
    MessageBoxW(NULL, TEXT("Memory not enough,Please restart Application again !"), TEXT("STOP!"), MB_OK);
    g_bCaptureFailed = true;
  } else if (!g_recorder.Start(g_pAudio, g_cbCapture, g_nSampleRate, g_nBitsPerSample)) {
    g_bCaptureFailed = true;  // shown by Start, or silent when the input did not open
  }
  g_msPosition = 0;
  g_msRecorded = 0;
  if (!SetTimer(hWnd, IDT_SLIDER_STEP, 1000, NULL)) g_bCaptureFailed = true;
  if (!SetTimer(hWnd, IDT_RECORD_TICK, 10, NULL)) g_bCaptureFailed = true;  // nothing would measure it
}

void UpdateRecordedTime(HWND hWnd) {
  (void)hWnd;
  DWORD bytes = g_recorder.GetPositionBytes();
  // A device never captures past its one buffer; a count beyond it is not believed.
  if (bytes > g_cbCapture) bytes = g_cbCapture;
  DWORD bytesPerSecond = g_nDataRate * DataBytesPerSample();
  if (bytesPerSecond != 0) g_msRecorded = bytes * 1000 / bytesPerSecond;
}

void StopRecording(HWND hWnd) {
  ApplyButtons(hWnd, kStopButtons);
  g_recorder.Stop();
  MessageBeep((UINT)-1);
  MessageBeep((UINT)-1);
  g_bSliderRunning = false;
  g_nSliderTicks = 0;
  KillTransportTimers(hWnd);
  ResetSlider(hWnd);
  // What was captured after the last 10-ms tick is not counted.
  g_msTotal = g_msRecorded / 10 * 10;
  g_msPosition = 0;
  // g_nDataRate stays the rate the samples were captured at.
  if (g_msRecorded == 0 && (g_bCaptureFailed || g_recorder.m_bPositionFailed)) {
    // Nothing was captured, or nothing can say how much: an empty file would pass a
    // failure off as a recording.
    g_cbData = 0;
    MessageBoxW(NULL, TEXT("Record error"), TEXT("error"), MB_OK);
    return;
  }
  SaveRecording();
}

void StartPlayback(HWND hWnd) {
  ApplyButtons(hWnd, kPlayButtons);
  g_bSliderRunning = true;
  SetTimer(hWnd, IDT_SLIDER_STEP, 1000, NULL);

  if (SendMessageW(g_hFileList, LB_GETCURSEL, 0, 0) != LB_ERR) LoadRecording();

  if (!g_player.Probe(g_nSampleRate, g_nBitsPerSample))
    MessageBoxW(NULL, TEXT("play Warning !"), TEXT("Warning!"), MB_OK);
  if (g_msPosition == g_msTotal) g_msPosition = 0;
  g_player.Close();

  // The span runs to the end of the audio's last whole sample frame and starts on a
  // frame; it never reaches outside the buffer, however the settings or the audio in
  // memory changed since the length was taken.
  DWORD frame = DataBytesPerFrame();
  DWORD whole = g_cbData / frame * frame;
  DWORD ms = g_msPosition < g_msTotal ? g_msTotal - g_msPosition : 0;
  DWORD n = ms * g_nDataRate / 1000 * frame;
  if (g_pAudio == NULL) n = 0;
  if (n > whole) n = whole;
  BYTE* span = g_pAudio ? g_pAudio + (whole - n) : NULL;

  if (!g_player.Play(span, n, g_nDataRate, DataBitsPerSample(), DataChannels()))
    MessageBoxW(NULL, TEXT("OpenOutput error!"), TEXT("error!"), MB_OK);
}

void PausePlayback(HWND hWnd) {
  g_bSliderRunning = false;
  ApplyButtons(hWnd, kPauseButtons);
  g_player.Pause();
  g_nSliderTicks = 0;
  KillTransportTimers(hWnd);
  ResetSlider(hWnd);
}

void SkipToStart(HWND hWnd) {
  KillTransportTimers(hWnd);
  ResetSlider(hWnd);
  g_nSliderTicks = 0;
  ShowWindow(GetDlgItem(hWnd, IDC_SKIP_START), SW_HIDE);
  ShowWindow(GetDlgItem(hWnd, IDC_SKIP_START_OFF), SW_SHOW);
  g_player.Close();
  StartPlayback(hWnd);
}

void SkipToEnd(HWND hWnd) {
  KillTransportTimers(hWnd);
  g_player.Close();
  g_msPosition = g_msTotal;
  StartPlayback(hWnd);
}
