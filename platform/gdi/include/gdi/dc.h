// What the rest of the platform needs to know about device contexts and GDI objects.
//
// A device context draws into a surface: the board's screen, or a bitmap selected into
// a memory context. One that belongs to a window has its origin at the window's client
// area and is clipped to the part of that area that no window above covers; the window
// core tells GDI where a window is through the window host below, so GDI itself knows
// nothing of windows. The EGL front uses ResolveDC to find which window a DC belongs to
// and where it is on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <windef.h>

namespace board {
class CallList;
}

namespace gdi {

// This part's faultable calls, as startup registers them.
board::CallList& Calls();

// Where a window's client area is on the screen, and which parts of it are visible.
struct WindowArea {
  RECT client{};              // screen coordinates
  std::vector<RECT> visible;  // screen coordinates, not overlapping; empty when hidden
};
// What GDI asks of the window core above it, which start-up registers: GDI itself knows
// nothing of windows.
class WindowHost {
 public:
  // Where a window's client area is and what of it shows; false for a handle that is no
  // window.
  virtual bool AreaOf(HWND hwnd, WindowArea* out) = 0;
  // The system colours changed: the windows are to hear of it.
  virtual void SysColoursChanged() = 0;

 protected:
  ~WindowHost() = default;
};
// The host outlives every session. Null (as before any is set): no window has an area,
// so a window's DC does not open, and a colour change goes unannounced.
void SetWindowHost(WindowHost* host);

// Starts GDI over for a new board session: no DCs, no objects.
void StartSession();
void ResetObjects();
void ResetIcons();
void ResetSysColours();

// Opens a DC for a window's client area (or the screen for a null window). `clip`, in
// client coordinates, narrows it further (a paint DC is clipped to the update region).
// Returns null for a handle that is no window.
HDC OpenDC(HWND hwnd, const RECT* clip, bool forPaint);
// Closes a DC opened by OpenDC. False when hdc is no open DC of that kind.
bool CloseDC(HDC hdc, bool forPaint);

// A bitmap's pixels, 0x00RRGGBB each. Rows are kept top-down, or bottom-up for a DIB
// section whose caller asked for that order, so that its bits can be handed out as is
// (a 32-bit DIB pixel in memory is this very value).
struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;  // what the bitmap claims; 16 keeps colours to what RGB565 holds
  bool bottomUp = false;
  bool dibSection = false;
  std::vector<uint32_t> pixels;

  uint32_t Get(int x, int y) const { return pixels[Index(x, y)]; }
  void Set(int x, int y, uint32_t rgb);
  size_t Index(int x, int y) const {
    int row = bottomUp ? height - 1 - y : y;
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
};

// The longest side a bitmap may have, so a wild size is refused rather than allocated.
constexpr int kMaxBitmapSide = 4096;

// Makes a bitmap object from top-down 0x00RRGGBB pixels (width * height of them).
// bitsPerPixel is the depth the bitmap reports (1, 4, 8, 16, 24 or 32). Null, with the
// last error set, for a size or depth that makes no bitmap or a short pixel list.
HBITMAP CreateBitmapFromPixels(int width, int height, int bitsPerPixel, const std::vector<uint32_t>& pixels);
std::shared_ptr<Bitmap> BitmapOf(HBITMAP bitmap);
HBITMAP MakeBitmap(std::shared_ptr<Bitmap> pixels);

// Makes an icon from top-down colour pixels and its mask (one entry a pixel, non-zero
// where the screen shows through). Drawn as the device does: (screen AND mask) XOR colour.
HICON CreateIconFromPixels(int width, int height, const std::vector<uint32_t>& colour,
                           const std::vector<uint8_t>& mask);
// An icon's own size; false for a handle that is no icon.
bool IconSize(HICON icon, SIZE* out);

// The window a DC belongs to (null for the screen or a memory DC) and where it draws.
struct DcTarget {
  HWND hwnd = nullptr;
  std::shared_ptr<Bitmap> bitmap;  // null: the screen
  RECT area{};                     // the surface's part the DC covers, surface coordinates
  POINT origin{};                  // where the DC's logical (0,0) lands, surface coordinates
  std::vector<RECT> visible;       // where drawing lands, surface coordinates
};
bool ResolveDC(HDC hdc, DcTarget* out);
bool IsDC(HDC hdc);

// Pixels of a resolved target, in surface coordinates. Put and Fill keep to the visible
// parts; Get reads anywhere on the surface and gives false off it.
bool GetSurfacePixel(const DcTarget& t, int x, int y, uint32_t* rgb);
void PutSurfacePixel(const DcTarget& t, int x, int y, uint32_t rgb);
void FillSurface(const DcTarget& t, const RECT& surfaceRect, uint32_t rgb);
bool Visible(const DcTarget& t, int x, int y);

// What a DC holds besides its target.
struct DcState {
  COLORREF textColour = 0x000000;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = 2;  // OPAQUE
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory DCs only
};
bool GetDcState(HDC hdc, DcState* out);

// Colours: COLORREF is 0x00BBGGRR, the board's screen takes 0x00RRGGBB.
inline uint32_t ColorRefToRgb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF RgbToColorRef(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The colour a brush paints with. False for a hollow brush or a handle that is no
// brush. A system colour index plus one, as class backgrounds name them, counts too.
bool BrushColour(HBRUSH brush, uint32_t* rgb);
bool IsBrush(HBRUSH brush);
// The current system colour, 0x00RRGGBB; index must be valid.
uint32_t SysColour(int index);
// Objects a DC holds selected, so that DeleteObject refuses them.
bool ObjectSelected(HGDIOBJ obj);
// OBJ_BRUSH, OBJ_PEN, OBJ_FONT or OBJ_BITMAP; 0 for a handle that is no GDI object.
DWORD ObjectKind(HGDIOBJ obj);
// The bitmap every memory DC starts with: one black pixel, never deleted.
HGDIOBJ DefaultBitmap();

// The font a font object stands for.
struct FontSpec {
  LONG height = 0;  // as LOGFONT gives it: < 0 character height, > 0 cell height, 0 default
  LONG weight = 400;
  bool italic = false;
  bool underline = false;
  WCHAR face[32]{};
};
bool FontOf(HGDIOBJ font, FontSpec* out);

// Rectangle lists: the visible parts of an area.
inline RECT Moved(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool Intersect(const RECT& a, const RECT& b, RECT* out);
// a minus b: up to four rectangles.
void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>* out);
void SubtractFromList(std::vector<RECT>* list, const RECT& b);
void IntersectList(std::vector<RECT>* list, const RECT& b);

}  // namespace gdi
