// The registry: keys under the four roots, values of any type, case-insensitive names.
//
// It persists in BOARD_DIR/registry.txt, rewritten after every change and read when a
// session opens. The file is text, one section per key:
//
//   [HKEY_LOCAL_MACHINE\Drivers\BCE]
//   "Dll"=sz:"bc_example.dll"
//   "Index"=dword:00000001
//   "Blob"=hex(3):01,02,ff
//   @=sz:"the key's default value"
//
// sz: and expand_sz: hold a text that ends in exactly one terminator; a value of any
// other shape is written as hex(TYPE) so that the bytes come back exactly. In quoted
// texts \\ and \" stand for themselves and \uXXXX for any unit that is not printable.
#include "kernel/registry.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "board/session.h"
#include "board/trace.h"
#include "kernel/entry.h"
#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/strings.h"

namespace kernel::registry {
namespace {

struct Key {
  std::u16string name;
  std::string path;  // "HKLM\A\B", for traces
  std::map<std::u16string, std::shared_ptr<Key>> children;  // by lower-case name
  Values values;
  bool isVolatile = false;
  bool deleted = false;
};

struct Root {
  HKEY hkey;
  const char* name;
  const char* shortName;
};

const Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
};

struct State {
  std::map<uintptr_t, std::shared_ptr<Key>> roots;
};

State& S() {
  static State& s = *new State;
  return s;
}

// An open key handle.
class KeyObject : public KernelObject {
 public:
  explicit KeyObject(std::shared_ptr<Key> k) : key(std::move(k)) {}
  const char* Kind() const override { return "key"; }
  std::shared_ptr<Key> key;
};

void ClearRoots() {
  auto& s = S();
  s.roots.clear();
  for (const auto& r : kRoots) {
    auto k = std::make_shared<Key>();
    k->path = r.shortName;
    s.roots[reinterpret_cast<uintptr_t>(r.hkey)] = k;
  }
}

std::vector<std::u16string> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::shared_ptr<Key> RootKey(HKEY root) {
  auto& s = S();
  if (s.roots.empty()) ClearRoots();
  auto it = s.roots.find(reinterpret_cast<uintptr_t>(root));
  return it == s.roots.end() ? nullptr : it->second;
}

// The key a handle stands for: a root or an open key. Sets *error otherwise.
std::shared_ptr<Key> KeyOf(HKEY hkey, LONG* error) {
  if (auto root = RootKey(hkey)) return root;
  auto object = FindHandle<KeyObject>(reinterpret_cast<HANDLE>(hkey));
  if (!object) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (object->key->deleted) {
    *error = ERROR_KEY_DELETED;
    return nullptr;
  }
  return object->key;
}

std::shared_ptr<Key> Descend(std::shared_ptr<Key> from, std::u16string_view path, bool create, bool isVolatile,
                             bool* created) {
  for (const auto& part : SplitPath(path)) {
    auto lower = LowerAscii(part);
    auto it = from->children.find(lower);
    if (it == from->children.end()) {
      if (!create) return nullptr;
      auto k = std::make_shared<Key>();
      k->name = part;
      k->path = from->path + "\\" + Utf16ToUtf8(part);
      k->isVolatile = isVolatile || from->isVolatile;
      it = from->children.emplace(lower, k).first;
      if (created) *created = true;
    }
    from = it->second;
  }
  return from;
}

Value* FindValue(Key& key, std::u16string_view name) {
  for (auto& [n, v] : key.values)
    if (EqualsNoCase(n, name)) return &v;
  return nullptr;
}

// Persistence.

std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    size_t at = pos;
    bool bad = false;
    char32_t c = NextUtf16(text, &pos, &bad);
    char buf[8];
    if (bad) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(text[at]));
      out += buf;
      pos = at + 1;
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += Utf8Of(c);
    }
  }
  return out + "\"";
}

// Reads a quoted text at line[*pos]; leaves *pos after the closing mark.
bool Unquote(const std::string& line, size_t* pos, std::u16string* out) {
  if (*pos >= line.size() || line[*pos] != '"') return false;
  std::string run;  // plain UTF-8 between escapes
  out->clear();
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *out += Utf8ToUtf16(run);
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    if (++i >= line.size()) return false;
    if (line[i] == '\\' || line[i] == '"') {
      run += line[i];
    } else if (line[i] == 'u' && i + 4 < line.size()) {
      *out += Utf8ToUtf16(run);
      run.clear();
      char* end = nullptr;
      std::string hex = line.substr(i + 1, 4);
      unsigned long unit = std::strtoul(hex.c_str(), &end, 16);
      if (*end != '\0') return false;
      out->push_back(static_cast<char16_t>(unit));
      i += 4;
    } else {
      return false;
    }
  }
  return false;
}

bool IsPlainText(const Value& v) {
  if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.size() < 2 || v.data.size() % 2) return false;
  size_t units = v.data.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t u;
    std::memcpy(&u, v.data.data() + 2 * i, 2);
    if ((u == 0) != (i == units - 1)) return false;
  }
  return true;
}

std::string ValueLine(const std::u16string& name, const Value& v) {
  std::string out = name.empty() ? "@=" : Quote(name) + "=";
  if (IsPlainText(v)) {
    std::u16string text(v.data.size() / 2 - 1, u'\0');
    std::memcpy(text.data(), v.data.data(), text.size() * 2);
    out += (v.type == REG_SZ ? "sz:" : "expand_sz:") + Quote(text);
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
    out += buf;
  } else {
    out += "hex(" + std::to_string(v.type) + "):";
    char buf[4];
    for (size_t i = 0; i < v.data.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
      if (i) out += ',';
      out += buf;
    }
  }
  return out;
}

void WriteKey(std::ostream& out, const std::string& section, const Key& key, bool isRoot) {
  if (key.isVolatile) return;
  if (!isRoot || !key.values.empty()) {
    out << "\n[" << section << "]\n";
    for (const auto& [name, v] : key.values) out << ValueLine(name, v) << "\n";
  }
  for (const auto& [lower, child] : key.children) WriteKey(out, section + "\\" + Utf16ToUtf8(child->name), *child, false);
}

void Save() {
  std::ostringstream out;
  out << "; The board's registry: one [ROOT\\path] section per key, then its values\n"
         "; (\"name\"=sz:\"text\" | expand_sz:\"text\" | dword:hhhhhhhh | hex(TYPE):bytes; @ is the default value).\n";
  for (const auto& r : kRoots) WriteKey(out, r.name, *RootKey(r.hkey), true);
  auto path = FilePath();
  auto temp = path;
  temp += ".new";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
      std::fprintf(stderr, "board: cannot write %s\n", temp.string().c_str());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::fprintf(stderr, "board: cannot write %s: %s\n", path.string().c_str(), ec.message().c_str());
}

bool ParseValue(const std::string& text, Value* v) {
  auto starts = [&](const char* p) { return text.rfind(p, 0) == 0; };
  auto textValue = [&](DWORD type, size_t at) {
    std::u16string s;
    size_t pos = at;
    if (!Unquote(text, &pos, &s) || pos != text.size()) return false;
    v->type = type;
    v->data.resize((s.size() + 1) * 2);
    std::memcpy(v->data.data(), s.c_str(), v->data.size());
    return true;
  };
  if (starts("sz:")) return textValue(REG_SZ, 3);
  if (starts("expand_sz:")) return textValue(REG_EXPAND_SZ, 10);
  if (starts("dword:")) {
    char* end = nullptr;
    std::string hex = text.substr(6);
    unsigned long d = std::strtoul(hex.c_str(), &end, 16);
    if (hex.empty() || *end || d > 0xFFFFFFFFul) return false;
    DWORD dw = static_cast<DWORD>(d);
    v->type = REG_DWORD;
    v->data.resize(4);
    std::memcpy(v->data.data(), &dw, 4);
    return true;
  }
  if (starts("hex(")) {
    size_t close = text.find("):");
    if (close == std::string::npos) return false;
    char* end = nullptr;
    std::string type = text.substr(4, close - 4);
    unsigned long t = std::strtoul(type.c_str(), &end, 10);
    if (type.empty() || *end) return false;
    v->type = static_cast<DWORD>(t);
    v->data.clear();
    std::string bytes = text.substr(close + 2);
    for (size_t i = 0; i < bytes.size(); i += 3) {
      if (i + 2 > bytes.size() || (i + 2 < bytes.size() && bytes[i + 2] != ',')) return false;
      std::string b = bytes.substr(i, 2);
      unsigned long x = std::strtoul(b.c_str(), &end, 16);
      if (*end) return false;
      v->data.push_back(static_cast<uint8_t>(x));
    }
    return true;
  }
  return false;
}

void Load() {
  ClearRoots();
  std::ifstream in(FilePath(), std::ios::binary);
  if (!in) return;  // a fresh device: an empty registry
  std::shared_ptr<Key> current;
  int lineNo = 0;
  auto complain = [&](const char* what) {
    std::fprintf(stderr, "board: %s:%d: %s; line ignored\n", FilePath().string().c_str(), lineNo, what);
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      current = nullptr;
      if (line.back() != ']') {
        complain("a section needs a closing ]");
        continue;
      }
      std::u16string path = Utf8ToUtf16(line.substr(1, line.size() - 2));
      size_t slash = path.find(u'\\');
      std::u16string rootName = path.substr(0, slash);
      for (const auto& r : kRoots)
        if (EqualsNoCase(rootName, Utf8ToUtf16(r.name)))
          current = Descend(RootKey(r.hkey), slash == std::u16string::npos ? u"" : path.substr(slash + 1), true,
                            false, nullptr);
      if (!current) complain("unknown root key");
      continue;
    }
    if (!current) continue;  // values of a section that was refused
    std::u16string name;
    size_t pos = 0;
    if (line.rfind("@=", 0) == 0) {
      pos = 2;
    } else if (!Unquote(line, &pos, &name) || pos >= line.size() || line[pos] != '=') {
      complain("expected \"name\"=value");
      continue;
    } else {
      ++pos;
    }
    Value v;
    if (!ParseValue(line.substr(pos), &v)) {
      complain("bad value");
      continue;
    }
    if (Value* old = FindValue(*current, name)) *old = v;
    else current->values.emplace_back(name, v);
  }
}

std::shared_ptr<Key> Existing(HKEY root, std::u16string_view path) {
  auto r = RootKey(root);
  return r ? Descend(r, path, false, false, nullptr) : nullptr;
}

std::string KeyText(HKEY hkey, LPCWSTR sub) {
  LONG e;
  auto k = KeyOf(hkey, &e);
  std::string base = k ? k->path : "(bad key)";
  if (sub && *sub) base += "\\" + Utf16ToUtf8(Wide(sub));
  return base;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "REG_?";
  }
}

}  // namespace

std::filesystem::path FilePath() { return board::BoardDir() / "registry.txt"; }

bool ReadKey(HKEY root, std::u16string_view path, Values* values) {
  auto k = Existing(root, path);
  if (!k) return false;
  if (values) *values = k->values;
  return true;
}

std::optional<Value> Read(HKEY root, std::u16string_view path, std::u16string_view name) {
  auto k = Existing(root, path);
  if (!k) return std::nullopt;
  Value* v = FindValue(*k, name);
  return v ? std::optional<Value>(*v) : std::nullopt;
}

std::optional<std::u16string> ReadString(HKEY root, std::u16string_view path, std::u16string_view name) {
  auto v = Read(root, path, name);
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  std::u16string text(v->data.size() / 2, u'\0');
  std::memcpy(text.data(), v->data.data(), text.size() * 2);
  if (auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  return text;
}

std::optional<DWORD> ReadDword(HKEY root, std::u16string_view path, std::u16string_view name) {
  auto v = Read(root, path, name);
  if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
  DWORD d;
  std::memcpy(&d, v->data.data(), 4);
  return d;
}

void Write(HKEY root, std::u16string_view path, std::u16string_view name, const Value& value) {
  auto r = RootKey(root);
  if (!r) return;
  auto k = Descend(r, path, true, false, nullptr);
  if (Value* old = FindValue(*k, name)) *old = value;
  else k->values.emplace_back(std::u16string(name), value);
  Save();
}

void WriteString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text) {
  Value v{REG_SZ, std::vector<uint8_t>((text.size() + 1) * 2)};
  std::memcpy(v.data.data(), text.data(), text.size() * 2);
  Write(root, path, name, v);
}

void WriteDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value) {
  Value v{REG_DWORD, std::vector<uint8_t>(4)};
  std::memcpy(v.data.data(), &value, 4);
  Write(root, path, name, v);
}

}  // namespace kernel::registry

namespace kernel {
void LoadRegistry() { registry::Load(); }
}  // namespace kernel

using namespace kernel::registry;

namespace {

LONG Trace(LONG result, const char* call, const std::string& what) {
  board::trace::Log("reg", "%s %s -> %s", call, what.c_str(), kernel::ErrorName(result));
  return result;
}

}  // namespace

LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  (void)Reserved, (void)lpClass, (void)samDesired, (void)lpSecurityAttributes;
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::EnterCall("RegCreateKeyExW", &code)) return Trace(code, "RegCreateKeyExW", what);
  if (!phkResult) return Trace(ERROR_INVALID_PARAMETER, "RegCreateKeyExW", what);
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return Trace(error, "RegCreateKeyExW", what);
  bool created = false;
  auto key = Descend(base, kernel::Wide(lpSubKey), true, (dwOptions & REG_OPTION_VOLATILE) != 0, &created);
  *phkResult = static_cast<HKEY>(kernel::AddHandle(std::make_shared<KeyObject>(key)));
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  if (created) Save();
  board::trace::Log("reg", "RegCreateKeyExW %s -> ERROR_SUCCESS %s %p", what.c_str(),
                    created ? "created" : "opened", static_cast<void*>(*phkResult));
  return ERROR_SUCCESS;
}

LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  (void)ulOptions, (void)samDesired;
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::EnterCall("RegOpenKeyExW", &code)) return Trace(code, "RegOpenKeyExW", what);
  if (!phkResult) return Trace(ERROR_INVALID_PARAMETER, "RegOpenKeyExW", what);
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return Trace(error, "RegOpenKeyExW", what);
  auto key = Descend(base, kernel::Wide(lpSubKey), false, false, nullptr);
  if (!key) return Trace(ERROR_FILE_NOT_FOUND, "RegOpenKeyExW", what);
  *phkResult = static_cast<HKEY>(kernel::AddHandle(std::make_shared<KeyObject>(key)));
  board::trace::Log("reg", "RegOpenKeyExW %s -> ERROR_SUCCESS %p", what.c_str(), static_cast<void*>(*phkResult));
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  (void)Reserved;
  DWORD code;
  std::string what = KeyText(hKey, nullptr) + " \"" + kernel::Utf16ToUtf8(kernel::Wide(lpValueName)) + "\" " +
                     TypeName(dwType) + " " + std::to_string(cbData);
  if (kernel::EnterCall("RegSetValueExW", &code)) return Trace(code, "RegSetValueExW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegSetValueExW", what);
  if ((!lpData && cbData) || (dwType == REG_DWORD && cbData != 4))
    return Trace(ERROR_INVALID_PARAMETER, "RegSetValueExW", what);
  Value v{dwType, std::vector<uint8_t>(lpData, lpData + cbData)};
  std::u16string_view name = kernel::Wide(lpValueName);
  if (Value* old = FindValue(*key, name)) *old = v;
  else key->values.emplace_back(std::u16string(name), v);
  if (!key->isVolatile) Save();
  return Trace(ERROR_SUCCESS, "RegSetValueExW", what);
}

LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  (void)lpReserved;
  DWORD code;
  std::string what = KeyText(hKey, nullptr) + " \"" + kernel::Utf16ToUtf8(kernel::Wide(lpValueName)) + "\"";
  if (kernel::EnterCall("RegQueryValueExW", &code)) return Trace(code, "RegQueryValueExW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegQueryValueExW", what);
  if (lpData && !lpcbData) return Trace(ERROR_INVALID_PARAMETER, "RegQueryValueExW", what);
  const Value* v = FindValue(*key, kernel::Wide(lpValueName));
  if (!v) return Trace(ERROR_FILE_NOT_FOUND, "RegQueryValueExW", what);
  if (lpType) *lpType = v->type;
  DWORD size = static_cast<DWORD>(v->data.size());
  if (!lpData) {
    if (lpcbData) *lpcbData = size;
    return Trace(ERROR_SUCCESS, "RegQueryValueExW", what);
  }
  if (*lpcbData < size) {
    *lpcbData = size;  // the size needed; nothing is copied
    return Trace(ERROR_MORE_DATA, "RegQueryValueExW", what);
  }
  if (size) std::memcpy(lpData, v->data.data(), size);
  *lpcbData = size;
  return Trace(ERROR_SUCCESS, "RegQueryValueExW", what);
}

LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  DWORD code;
  std::string what = KeyText(hKey, nullptr) + " \"" + kernel::Utf16ToUtf8(kernel::Wide(lpValueName)) + "\"";
  if (kernel::EnterCall("RegDeleteValueW", &code)) return Trace(code, "RegDeleteValueW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegDeleteValueW", what);
  std::u16string_view name = kernel::Wide(lpValueName);
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (kernel::EqualsNoCase(it->first, name)) {
      key->values.erase(it);
      if (!key->isVolatile) Save();
      return Trace(ERROR_SUCCESS, "RegDeleteValueW", what);
    }
  }
  return Trace(ERROR_FILE_NOT_FOUND, "RegDeleteValueW", what);
}

// As on the device, a key is deleted with everything below it.
LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::EnterCall("RegDeleteKeyW", &code)) return Trace(code, "RegDeleteKeyW", what);
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return Trace(error, "RegDeleteKeyW", what);
  auto parts = SplitPath(kernel::Wide(lpSubKey));
  if (parts.empty()) return Trace(ERROR_ACCESS_DENIED, "RegDeleteKeyW", what);  // a key does not delete itself here
  std::u16string parentPath;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parentPath += parts[i] + u"\\";
  auto parent = Descend(base, parentPath, false, false, nullptr);
  auto it = parent ? parent->children.find(kernel::LowerAscii(parts.back())) : decltype(parent->children.end()){};
  if (!parent || it == parent->children.end()) return Trace(ERROR_FILE_NOT_FOUND, "RegDeleteKeyW", what);
  std::vector<Key*> stack{it->second.get()};
  while (!stack.empty()) {
    Key* k = stack.back();
    stack.pop_back();
    k->deleted = true;
    for (auto& [n, c] : k->children) stack.push_back(c.get());
  }
  parent->children.erase(it);
  Save();
  return Trace(ERROR_SUCCESS, "RegDeleteKeyW", what);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  DWORD code;
  if (kernel::EnterCall("RegCloseKey", &code)) return Trace(code, "RegCloseKey", "");
  char what[32];
  std::snprintf(what, sizeof what, "%p", static_cast<void*>(hKey));
  if (RootKey(hKey)) return Trace(ERROR_SUCCESS, "RegCloseKey", what);
  if (!kernel::FindHandle<KeyObject>(reinterpret_cast<HANDLE>(hKey)))
    return Trace(ERROR_INVALID_HANDLE, "RegCloseKey", what);
  kernel::RemoveHandle(reinterpret_cast<HANDLE>(hKey));
  return Trace(ERROR_SUCCESS, "RegCloseKey", what);
}
