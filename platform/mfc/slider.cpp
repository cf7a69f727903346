// CSliderCtrl over the trackbar's messages.
#include <afxcmn.h>

namespace {

// The LRESULT is cut to int.
int Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return static_cast<int>(::SendMessageW(hwnd, msg, wParam, lParam));
}

}  // namespace

int CSliderCtrl::GetPos() const { return Send(m_hWnd, TBM_GETPOS); }

// A wParam of TRUE makes the trackbar redraw.
void CSliderCtrl::SetPos(int nPos) { Send(m_hWnd, TBM_SETPOS, TRUE, nPos); }

int CSliderCtrl::GetRangeMin() const { return Send(m_hWnd, TBM_GETRANGEMIN); }

int CSliderCtrl::GetRangeMax() const { return Send(m_hWnd, TBM_GETRANGEMAX); }

// Two messages are sent, one for each end of the range.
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

// The trackbar returns the previous line size, which is passed back to the caller.
int CSliderCtrl::SetLineSize(int nSize) { return Send(m_hWnd, TBM_SETLINESIZE, 0, nSize); }

int CSliderCtrl::GetPageSize() const { return Send(m_hWnd, TBM_GETPAGESIZE); }

// This returns the previous page size, the same way SetLineSize does.
int CSliderCtrl::SetPageSize(int nSize) { return Send(m_hWnd, TBM_SETPAGESIZE, 0, nSize); }
