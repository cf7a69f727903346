// Dialog templates, plain and extended, read into one structure for the dialog manager.
#include "resource_reader.h"

namespace user::res {
namespace {

constexpr WORD kExtendedSignature = 0xFFFF;

DWORD ParseItem(Reader& r, bool extended, DialogItem* item) {
  r.Align(4);
  if (extended) {
    item->helpId = r.Dword();
    item->exStyle = r.Dword();
    item->style = r.Dword();
  } else {
    item->style = r.Dword();
    item->exStyle = r.Dword();
  }
  item->x = r.Short();
  item->y = r.Short();
  item->cx = r.Short();
  item->cy = r.Short();
  item->id = extended ? r.Dword() : r.Word();
  item->windowClass = r.NameOrOrdinal();
  // A title is a text or 0xFFFF and an ordinal (an icon's id); a lone 0 is an empty text.
  Reader peek = r;
  bool ordinal = peek.Word() == 0xFFFF;
  item->text = r.NameOrOrdinal();
  if (!ordinal) item->text.isText = true;
  // The creation data: a byte count, then that many bytes.
  WORD extra = r.Word();
  Bytes data = r.Span(extra);
  if (!r.ok()) return ERROR_INVALID_DATA;
  item->creationData.assign(data.begin(), data.end());
  return 0;
}

}  // namespace

DWORD ParseDialogTemplate(Bytes data, DialogTemplate* out) {
  *out = DialogTemplate{};
  Reader r(data);
  WORD version = r.Word();
  WORD signature = r.Word();
  if (!r.ok()) return ERROR_INVALID_DATA;
  out->extended = version == 1 && signature == kExtendedSignature;
  WORD count;
  if (out->extended) {
    out->helpId = r.Dword();
    out->exStyle = r.Dword();
    out->style = r.Dword();
  } else {
    r = Reader(data);
    out->style = r.Dword();
    out->exStyle = r.Dword();
  }
  count = r.Word();
  out->x = r.Short();
  out->y = r.Short();
  out->cx = r.Short();
  out->cy = r.Short();
  out->menu = r.NameOrOrdinal();
  out->windowClass = r.NameOrOrdinal();
  NameOrId title = r.NameOrOrdinal();
  out->title = title.text;
  if (out->style & DS_SETFONT) {
    out->hasFont = true;
    out->pointSize = r.Word();
    if (out->extended) {
      out->weight = r.Word();
      out->italic = r.Byte();
      out->charset = r.Byte();
    }
    out->typeface = r.Text();
  }
  if (!r.ok()) return ERROR_INVALID_DATA;
  // Items are added as they are read, so a count the data cannot hold reserves nothing.
  for (WORD i = 0; i < count; ++i) {
    DialogItem item;
    if (DWORD error = ParseItem(r, out->extended, &item)) return error;
    out->items.push_back(std::move(item));
  }
  return 0;
}

}  // namespace user::res
