// The class library's wrappers of the common controls: the trackbar.
#pragma once

#include <commctrl.h>

#include "afxwin.h"

class CSliderCtrl : public CWnd {
 public:
  CSliderCtrl() = default;

  int GetPos() const;
  // Moves the thumb and redraws.
  void SetPos(int nPos);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& nMin, int& nMax) const;
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
};
