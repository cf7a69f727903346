// "open": the user chooses an MPEG audio file; what was playing stops first.
#include <afxdlgs.h>

#include "AudioPlayerDlg.h"

void CAudioPlayerDlg::OnOpen() {
  m_dwBytesSent = 0;
  if (m_nState == PLAYER_PLAYING || m_nState == PLAYER_PAUSED) SendRequest(IOCTL_AUDIO_STOP, NULL, 0);
  ReleaseBuffer();
  if (m_bFileOpen) m_file.Close();

  CFileDialog dlg(TRUE, _T(""), _T(""), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  _T("MP3 Files (*.mp3;*.mp2;*.mp1)|*.mp3;*.mp2;*.mp1|All Files (*.*)|*.*||"));
  if (dlg.DoModal() == IDCANCEL) return;
  OpenChosenFile(dlg.GetPathName(), dlg.GetFileName(), dlg.GetFileExt());
}
