// The program's resources: the compiled resource image linked into the executable, and
// parsers for each kind of resource it holds.
//
// Every parser takes a byte span and checks each size, count and offset against it
// before reading: a resource that does not fit fails with an error code (0 means
// success) and nothing outside the span is read. The parsers are what the resource
// calls, the dialog manager and the command bar use; ValidateImage runs them all over
// one image, for fuzzing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <windows.h>

namespace user::res {

using Bytes = std::span<const uint8_t>;

// A resource type or name, or a class, menu or title in a template: an ordinal or a text.
struct NameOrId {
  bool isText = false;
  WORD ordinal = 0;
  std::u16string text;
  bool operator==(const NameOrId&) const = default;
};

// One resource of the image.
struct Entry {
  NameOrId type;
  NameOrId name;
  WORD language = 0;
  Bytes data;
};

// Parses the directory of a .res image: a chain of headers, each followed by its data,
// each on a 4-byte boundary. The leading empty entry is skipped.
DWORD ParseImage(Bytes image, std::vector<Entry>* entries);

// The program's own image (empty when it has no resources). Tests may put another image
// in its place; an empty span brings the program's own back.
void UseImage(Bytes image);
// The resource of a type and name (each an ordinal, "#number" or a case-insensitive
// text) for the program's instance. Null with the error set when there is none.
const Entry* Find(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD* error);
// The bytes from p to the end of the resource that holds p: the bounds of a template
// the program passes by pointer. Empty when p lies in no resource of the image.
Bytes RestOfResource(const void* p);

// String tables: block n+1 holds strings 16n..16n+15, each a length and that many
// UTF-16 units. Gives the offset of the string's first unit in the block and its length.
DWORD FindInStringBlock(Bytes block, unsigned index, size_t* offset, size_t* length);

// Accelerator tables: 8-byte entries, the last flagged with 0x80.
DWORD ParseAccelerators(Bytes data, std::vector<ACCEL>* entries);
// The entries of a loaded table, for TranslateAcceleratorW. Null for no table.
const std::vector<ACCEL>* AcceleratorEntries(HACCEL table);

// Menu templates (the plain form): a header, then items, a popup's items after it.
struct MenuTemplateItem {
  WORD flags = 0;  // MF_ flags as the template gives them, without MF_END
  WORD id = 0;     // none for a popup
  std::u16string text;
  std::vector<MenuTemplateItem> items;  // a popup's
};
DWORD ParseMenuTemplate(Bytes data, std::vector<MenuTemplateItem>* items);
// A menu object's items, for the command bar and the menu calls.
struct MenuItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...
  UINT id = 0;
  std::u16string text;
  HMENU submenu = nullptr;
};
const std::vector<MenuItem>* MenuItems(HMENU menu);

// Dialog templates, plain and extended.
struct DialogItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrId windowClass;  // an atom (0x80 button ... 0x85 combo box) or a class name
  NameOrId text;         // a text, or the ordinal of a resource such as an icon
  std::vector<uint8_t> creationData;
};
struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu;         // ordinal 0: no menu
  NameOrId windowClass;  // ordinal 0: the dialog class
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogItem> items;
};
DWORD ParseDialogTemplate(Bytes data, DialogTemplate* out);

// Device-independent bitmaps as bitmap and icon resources hold them: a header, a colour
// table and rows of 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or top-down.
struct Picture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<uint32_t> rgb;    // 0x00RRGGBB, top row first
  std::vector<uint8_t> opaque;  // icons: 1 where the mask shows the picture
};
// An icon image's header gives twice its height: the colour rows, then the 1-bit mask.
DWORD DecodeDib(Bytes data, bool icon, Picture* out);

// Icon groups: which images an icon has, in RT_ICON resources by id.
struct IconImageInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  DWORD bytes = 0;
  WORD id = 0;
};
DWORD ParseIconGroup(Bytes data, std::vector<IconImageInfo>* images);
// The image to show at a size: the exact size if there is one, else the nearest larger,
// else the largest; among those, the most colours.
const IconImageInfo* ChooseIconImage(const std::vector<IconImageInfo>& images, int cx, int cy);

// Runs the directory parser and each resource's own parser over an image; 0 when all
// of it is well formed.
DWORD ValidateImage(Bytes image);

// Start over for a new board session: no loaded accelerator tables or menus.
void ResetAccelerators();
void ResetMenus();

}  // namespace user::res
