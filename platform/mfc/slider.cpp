// CSliderCtrl over the trackbar's messages.
#include <afxcmn.h>

#ifndef TBM_GETPOS
// The trackbar's messages, until the common controls' header is on this branch.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#endif

namespace {

int Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return static_cast<int>(::SendMessageW(hwnd, msg, wParam, lParam));
}

}  // namespace

int CSliderCtrl::GetPos() const { return Send(m_hWnd, TBM_GETPOS); }

void CSliderCtrl::SetPos(int nPos) { Send(m_hWnd, TBM_SETPOS, TRUE, nPos); }

int CSliderCtrl::GetRangeMin() const { return Send(m_hWnd, TBM_GETRANGEMIN); }

int CSliderCtrl::GetRangeMax() const { return Send(m_hWnd, TBM_GETRANGEMAX); }

void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
  nMin = GetRangeMin();
  nMax = GetRangeMax();
}

// Minimum and maximum apart, so that ranges beyond 16 bits keep their value; only the
// last message redraws.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
  Send(m_hWnd, TBM_SETRANGEMIN, FALSE, nMin);
  Send(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax);
}

void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { Send(m_hWnd, TBM_SETRANGEMIN, bRedraw, nMin); }

void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { Send(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax); }

int CSliderCtrl::GetLineSize() const { return Send(m_hWnd, TBM_GETLINESIZE); }

int CSliderCtrl::SetLineSize(int nSize) { return Send(m_hWnd, TBM_SETLINESIZE, 0, nSize); }

int CSliderCtrl::GetPageSize() const { return Send(m_hWnd, TBM_GETPAGESIZE); }

int CSliderCtrl::SetPageSize(int nSize) { return Send(m_hWnd, TBM_SETPAGESIZE, 0, nSize); }
