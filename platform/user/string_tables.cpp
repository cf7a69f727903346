// LoadStringW: strings from the program's string table, stored in blocks of sixteen.
#include <cstring>

#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "resource_reader.h"
#include "window_manager.h"

namespace user::res {

DWORD FindInStringBlock(Bytes block, unsigned index, size_t* offset, size_t* length) {
  if (index >= 16) return ERROR_INVALID_PARAMETER;
  Reader r(block);
  for (unsigned i = 0;; ++i) {
    size_t n = r.Word();
    if (!r.ok()) return ERROR_INVALID_DATA;
    if (i == index) {
      *offset = r.pos();
      *length = n;
      r.Skip(n * 2);
      return r.ok() ? 0 : ERROR_INVALID_DATA;
    }
    r.Skip(n * 2);
  }
}

}  // namespace user::res

// Copies the string, cut to fit and terminated, and gives its length; a zero-length
// buffer receives a read-only pointer to the string in the resources instead. A string
// the table does not hold (or holds empty) gives 0.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  using namespace user::res;
  if (user::Enter("LoadStringW")) return 0;
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = 0;
  const Entry* block = Find(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING, &error);
  size_t offset = 0, length = 0;
  if (block) error = FindInStringBlock(block->data, uID & 15, &offset, &length);
  if (!block || error) {
    if (error == ERROR_INVALID_DATA)
      board::trace::Log("win", "LoadStringW(%u): string block malformed", uID);
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    SetLastError(error == ERROR_INVALID_DATA ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const uint8_t* text = block->data.data() + offset;
  if (cchBufferMax == 0) {
    LPCWSTR inPlace = reinterpret_cast<LPCWSTR>(text);
    std::memcpy(lpBuffer, &inPlace, sizeof inPlace);
    return static_cast<int>(length);
  }
  size_t copied = length < static_cast<size_t>(cchBufferMax) ? length : static_cast<size_t>(cchBufferMax) - 1;
  std::memcpy(lpBuffer, text, copied * sizeof(WCHAR));
  lpBuffer[copied] = 0;
  if (!length) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return static_cast<int>(copied);
}
