// Names of messages and styles, so that traces read as the programs are written.
#include <cstdio>

#include "kernel/strings.h"
#include "window_manager.h"

namespace user {
namespace {

struct Named {
  uint32_t value;
  const char* name;
};

const Named kMessages[] = {
    {WM_NULL, "WM_NULL"},
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},
    {WM_ACTIVATE, "WM_ACTIVATE"},
    {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_ENABLE, "WM_ENABLE"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"},
    {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
    {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_SETTINGCHANGE, "WM_SETTINGCHANGE"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NOTIFY, "WM_NOTIFY"},
    {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
    {WM_SETFONT, "WM_SETFONT"},
    {WM_GETFONT, "WM_GETFONT"},
    {WM_GETDLGCODE, "WM_GETDLGCODE"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCHAR, "WM_SYSCHAR"},
    {WM_INITDIALOG, "WM_INITDIALOG"},
    {WM_COMMAND, "WM_COMMAND"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"},
    {WM_HSCROLL, "WM_HSCROLL"},
    {WM_VSCROLL, "WM_VSCROLL"},
    {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},
};

const Named kStyles[] = {
    {static_cast<uint32_t>(WS_POPUP), "WS_POPUP"}, {WS_CHILD, "WS_CHILD"},           {WS_VISIBLE, "WS_VISIBLE"},
    {WS_DISABLED, "WS_DISABLED"},                  {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
    {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"},          {WS_BORDER, "WS_BORDER"},         {WS_DLGFRAME, "WS_DLGFRAME"},
    {WS_VSCROLL, "WS_VSCROLL"},                    {WS_HSCROLL, "WS_HSCROLL"},       {WS_SYSMENU, "WS_SYSMENU"},
    {WS_THICKFRAME, "WS_THICKFRAME"},              {WS_GROUP, "WS_GROUP"},           {WS_TABSTOP, "WS_TABSTOP"},
};

const Named kExStyles[] = {
    {WS_EX_DLGMODALFRAME, "WS_EX_DLGMODALFRAME"}, {WS_EX_TOPMOST, "WS_EX_TOPMOST"},
    {WS_EX_WINDOWEDGE, "WS_EX_WINDOWEDGE"},       {WS_EX_CLIENTEDGE, "WS_EX_CLIENTEDGE"},
    {static_cast<uint32_t>(WS_EX_CAPTIONOKBTN), "WS_EX_CAPTIONOKBTN"},
    {WS_EX_NODRAG, "WS_EX_NODRAG"},               {WS_EX_NOANIMATION, "WS_EX_NOANIMATION"},
};

template <size_t N>
std::string Flags(const Named (&table)[N], uint32_t value) {
  std::string text;
  for (const auto& f : table)
    if ((value & f.value) == f.value) {
      text += (text.empty() ? "" : "|") + std::string(f.name);
      value &= ~f.value;
    }
  if (value || text.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", value);
    text += (text.empty() ? "" : "|") + std::string(buf);
  }
  return text;
}

}  // namespace

std::string MessageName(UINT msg) {
  for (const auto& m : kMessages)
    if (m.value == msg) return m.name;
  char buf[32];
  if (msg == WM_APP) return "WM_APP";
  if (msg == WM_USER) return "WM_USER";
  if (msg >= WM_APP) std::snprintf(buf, sizeof buf, "WM_APP+%u", msg - WM_APP);
  else if (msg >= WM_USER) std::snprintf(buf, sizeof buf, "WM_USER+%u", msg - WM_USER);
  else std::snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

std::string StyleText(DWORD style) {
  std::string text;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    text = "WS_CAPTION";
    style &= ~static_cast<DWORD>(WS_CAPTION);
    if (!style) return text;
    return text + "|" + Flags(kStyles, style);
  }
  return Flags(kStyles, style);
}

std::string ExStyleText(DWORD exStyle) { return Flags(kExStyles, exStyle); }

std::string Narrow(LPCWSTR text) {
  if (!text) return "NULL";
  if (IS_INTRESOURCE(text)) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(text)));
    return buf;
  }
  return "\"" + kernel::Utf16ToUtf8(kernel::Wide(text)) + "\"";
}

std::string RectText(const RECT& r) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
  return buf;
}


}  // namespace user
