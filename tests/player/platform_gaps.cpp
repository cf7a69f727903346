// What the player needs that the platform does not have yet, for the tests and the fuzz
// target that link the player's modules.
#include <DeviceResolutionAware.h>

#include "AudioPlayerDlg.h"

#ifdef PLAYER_TEST_OWN_OPEN
// The platform has no file dialog yet: "open" here cancels it, as a user would.
void CAudioPlayerDlg::OnOpen() {
  m_dwBytesSent = 0;
  if (m_nState == PLAYER_PLAYING || m_nState == PLAYER_PAUSED) SendRequest(IOCTL_AUDIO_STOP, NULL, 0);
  ReleaseBuffer();
  if (m_bFileOpen) m_file.Close();
}
#endif

// Until the class library brings the relayout, the tests' dialog is laid out once, by its
// template; the library's own definition wins over this one once it is there.
namespace DRA {
__attribute__((weak)) BOOL RelayoutDialog(HINSTANCE, HWND, LPCWSTR) { return TRUE; }
}  // namespace DRA
