// The resource directory: the compiled resource image linked into the program, and
// FindResourceW, LoadResource, LockResource and SizeofResource over it.
//
// The build links a program's image behind the symbol program_resources: an 8-byte
// length, then the image. A program without resources has no such symbol (it is weak
// here), and every lookup fails as for a missing resource.
#include <cstring>
#include <optional>

#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "kernel/strings.h"
#include "resource_reader.h"
#include "window_manager.h"

extern "C" __attribute__((weak)) const unsigned char program_resources[];

namespace user::res {
namespace {

constexpr uintptr_t kResourceHandleBase = 0x00B20000;

struct Directory {
  Bytes image;
  std::vector<Entry> entries;
  DWORD error = 0;  // when the image itself is malformed
};

Bytes LinkedImage() {
  if (!program_resources) return {};
  uint64_t size;
  std::memcpy(&size, program_resources, sizeof size);
  return Bytes(program_resources + sizeof size, static_cast<size_t>(size));
}

std::optional<Directory>& Current() {
  static std::optional<Directory>& d = *new std::optional<Directory>;
  return d;
}

void Load(Bytes image) {
  Directory d;
  d.image = image;
  d.error = ParseImage(image, &d.entries);
  if (d.error) {
    board::trace::Log("win", "resource image malformed (error %u): no resources", d.error);
    d.entries.clear();
  }
  Current() = std::move(d);
}

const Directory& Dir() {
  if (!Current()) Load(LinkedImage());
  return *Current();
}

// A type or name as a program passes it: an ordinal, "#number" or a text.
NameOrId FromArgument(LPCWSTR arg) {
  NameOrId id;
  if (IS_INTRESOURCE(arg)) {
    id.ordinal = static_cast<WORD>(reinterpret_cast<uintptr_t>(arg));
    return id;
  }
  std::u16string_view text = kernel::Wide(arg);
  if (text.size() > 1 && text.size() <= 6 && text[0] == u'#') {
    uint32_t n = 0;
    bool digits = true;
    for (char16_t c : text.substr(1)) {
      if (c < u'0' || c > u'9') digits = false;
      else n = n * 10 + (c - u'0');
    }
    if (digits && n <= 0xFFFF) {
      id.ordinal = static_cast<WORD>(n);
      return id;
    }
  }
  id.isText = true;
  id.text = std::u16string(text);
  return id;
}

bool Same(const NameOrId& a, const NameOrId& b) {
  if (a.isText != b.isText) return false;
  return a.isText ? kernel::EqualsNoCase(a.text, b.text) : a.ordinal == b.ordinal;
}

const Entry* FromHandle(HMODULE module, HRSRC handle) {
  if (module && module != kernel::ProgramInstance()) return nullptr;
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  const auto& entries = Dir().entries;
  if (v <= kResourceHandleBase || v > kResourceHandleBase + entries.size()) return nullptr;
  return &entries[v - kResourceHandleBase - 1];
}

}  // namespace

DWORD ParseImage(Bytes image, std::vector<Entry>* entries) {
  entries->clear();
  size_t at = 0;
  while (at < image.size()) {
    Reader sizes(image, at);
    uint32_t dataSize = sizes.Dword();
    uint32_t headerSize = sizes.Dword();
    if (!sizes.ok() || headerSize < 8 || headerSize > image.size() - at ||
        dataSize > image.size() - at - headerSize)
      return ERROR_INVALID_DATA;
    // The type, name and fixed fields must lie within the header.
    Reader header(image.subspan(at, headerSize), 8);
    Entry e;
    e.type = header.NameOrOrdinal();
    e.name = header.NameOrOrdinal();
    header.Align(4);
    header.Dword();  // data version
    header.Word();   // memory flags
    e.language = header.Word();
    header.Dword();  // version
    header.Dword();  // characteristics
    if (!header.ok()) return ERROR_INVALID_DATA;
    e.data = image.subspan(at + headerSize, dataSize);
    if (e.type.isText || e.type.ordinal != 0) entries->push_back(std::move(e));
    size_t next = at + headerSize + dataSize;
    at = (next + 3) / 4 * 4;
  }
  return 0;
}

void UseImage(Bytes image) {
  if (image.empty()) Current().reset();
  else Load(image);
}

const Entry* Find(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD* error) {
  if (module && module != kernel::ProgramInstance()) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  const Directory& d = Dir();
  if (d.error) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  if (!name || !type) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  NameOrId wantType = FromArgument(type), wantName = FromArgument(name);
  bool typeSeen = false;
  const Entry* found = nullptr;
  for (const Entry& e : d.entries) {
    if (!Same(e.type, wantType)) continue;
    typeSeen = true;
    if (!Same(e.name, wantName)) continue;
    // One resource may exist in several languages: the neutral one, else the board's
    // own (English), else the first.
    if (!found || e.language == 0 || (e.language == 0x0409 && found->language != 0)) found = &e;
  }
  if (!found) *error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return found;
}

Bytes RestOfResource(const void* p) {
  auto at = static_cast<const uint8_t*>(p);
  for (const Entry& e : Dir().entries) {
    const uint8_t* begin = e.data.data();
    if (begin && at >= begin && at < begin + e.data.size())
      return e.data.subspan(static_cast<size_t>(at - begin));
  }
  return {};
}

DWORD ValidateImage(Bytes image) {
  std::vector<Entry> entries;
  if (DWORD error = ParseImage(image, &entries)) return error;
  for (const Entry& e : entries) {
    if (e.type.isText) continue;  // a program's own type: its bytes are the program's business
    DWORD error = 0;
    switch (e.type.ordinal) {
      case 2: {
        Picture p;
        error = DecodeDib(e.data, false, &p);
        break;
      }
      case 3: {
        Picture p;
        error = DecodeDib(e.data, true, &p);
        break;
      }
      case 4: {
        std::vector<MenuTemplateItem> items;
        error = ParseMenuTemplate(e.data, &items);
        break;
      }
      case 5: {
        DialogTemplate t;
        error = ParseDialogTemplate(e.data, &t);
        break;
      }
      case 6:
        for (unsigned i = 0; i < 16 && !error; ++i) {
          size_t offset, length;
          error = FindInStringBlock(e.data, i, &offset, &length);
        }
        break;
      case 9: {
        std::vector<ACCEL> accel;
        error = ParseAccelerators(e.data, &accel);
        break;
      }
      case 14: {
        std::vector<IconImageInfo> images;
        error = ParseIconGroup(e.data, &images);
        break;
      }
    }
    if (error) return error;
  }
  return 0;
}

}  // namespace user::res

using namespace user::res;

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (user::Enter("FindResourceW")) return nullptr;
  DWORD error = 0;
  const Entry* e = Find(hModule, lpName, lpType, &error);
  if (!e) {
    board::trace::Log("win", "FindResourceW(%s, %s) fails (error %u)", user::Narrow(lpName).c_str(),
                      user::Narrow(lpType).c_str(), error);
    SetLastError(error);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(kResourceHandleBase + 1 + static_cast<uintptr_t>(e - Dir().entries.data()));
}

// A loaded resource is its data in the image: nothing to free, and LockResource gives
// the same pointer back.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (user::Enter("LoadResource")) return nullptr;
  const Entry* e = FromHandle(hModule, hResInfo);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t*>(e->data.data());
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
  if (user::Enter("LockResource")) return nullptr;
  return hResData;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  if (user::Enter("SizeofResource")) return 0;
  const Entry* e = FromHandle(hModule, hResInfo);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(e->data.size());
}
