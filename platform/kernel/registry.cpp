// The registry: keys under the four roots, values of any type, case-insensitive names.
//
// It persists in BOARD_DIR/registry.txt, read when a session opens. Programs on one
// board share it: each change is made under the file's lock (BOARD_DIR/registry.lock)
// over what the file holds then, read again when another program (or a person) changed
// it since, and the whole file written anew. Reads use this program's copy, so a program
// sees another's change when it next changes something. The file is text, one section
// per key:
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
//
// Keys nest at most 16 deep below their root and names are at most 255 characters, as
// on the device; so every walk over the tree is bounded. A line of the file the board
// cannot read is reported on standard error and kept as it was: the next write puts it
// back (after the keys, under its section), so nothing a person wrote is lost. A comment
// (a line whose first non-blank is ';') stays where it stands: at the top, or in its
// section before the value it preceded (at the section's end when that value goes).
#include "kernel/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "board/host_files.h"
#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/strings.h"
#include "kernel/system_files.h"

namespace kernel::registry {
namespace {

constexpr size_t kMaxDepth = 16;       // keys below a root
constexpr size_t kMaxNameLength = 255;  // key and value names

// A comment line of a key's section, kept before the value it preceded or at the end.
struct Note {
  std::string line;
  bool atEnd = true;
  std::u16string before;  // the lower-case name of that value
};

struct Key {
  std::u16string name;
  Key* parent = nullptr;              // null for a root and for a deleted key
  const char* rootName = nullptr;     // "HKLM" for a root, for traces
  size_t depth = 0;                   // 0 for a root
  std::map<std::u16string, std::shared_ptr<Key>> children;  // by lower-case name
  Values values;
  std::vector<Note> notes;
  bool isVolatile = false;
  bool deleted = false;
};

// Lines of the file that could not be read, with the section they stood under ("" for
// lines before the first section, comments among them), to be written back as they were.
struct Unread {
  std::string section;
  std::vector<std::string> lines;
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

// The keys under each root, and what else the file held.
struct Tree {
  std::map<uintptr_t, std::shared_ptr<Key>> roots;
  std::vector<Unread> unread;
};

// What identifies the file as this program last read or wrote it. A plain file stays
// open meanwhile, so that its inode number cannot pass to another file: another
// program's write is a new file renamed into place (another inode), and an edit in
// place changes the size or the times.
struct Seen {
  bool exists = false;
  struct stat st {};
  int fd = -1;
};

struct State {
  Tree tree;
  Seen seen;
  bool lockNoted = false;  // a lock that could not be taken is reported once a session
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

Tree EmptyTree() {
  Tree t;
  for (const auto& r : kRoots) {
    auto k = std::make_shared<Key>();
    k->rootName = r.shortName;
    t.roots[reinterpret_cast<uintptr_t>(r.hkey)] = k;
  }
  return t;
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

// "HKLM\A\B", for traces.
std::string PathOf(const Key& key) {
  std::vector<const Key*> chain;
  for (const Key* k = &key; k; k = k->parent) chain.push_back(k);
  std::string path = chain.back()->rootName ? chain.back()->rootName : "(deleted)";
  for (auto k = chain.rbegin() + 1; k < chain.rend(); ++k) path += "\\" + Utf16ToUtf8((*k)->name);
  return path;
}

// Whether a key path below `from` stays within the device's bounds.
bool WithinBounds(const Key& from, const std::vector<std::u16string>& parts) {
  if (from.depth + parts.size() > kMaxDepth) return false;
  for (const auto& part : parts)
    if (part.size() > kMaxNameLength) return false;
  return true;
}

std::shared_ptr<Key> RootOf(const Tree& tree, HKEY root) {
  auto it = tree.roots.find(reinterpret_cast<uintptr_t>(root));
  return it == tree.roots.end() ? nullptr : it->second;
}

std::shared_ptr<Key> RootKey(HKEY root) {
  auto& tree = S().tree;
  if (tree.roots.empty()) tree = EmptyTree();
  return RootOf(tree, root);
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

// The key at `path` below `from`; with `create`, missing keys are made on the way. Null
// when it does not exist, or cannot within the bounds.
std::shared_ptr<Key> Descend(std::shared_ptr<Key> from, std::u16string_view path, bool create, bool isVolatile,
                             bool* created) {
  auto parts = SplitPath(path);
  if (!WithinBounds(*from, parts)) return nullptr;
  for (const auto& part : parts) {
    auto lower = LowerAscii(part);
    auto it = from->children.find(lower);
    if (it == from->children.end()) {
      if (!create) return nullptr;
      auto k = std::make_shared<Key>();
      k->name = part;
      k->parent = from.get();
      k->depth = from->depth + 1;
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

// A key's values, each after the comments that preceded it; then the comments of its end
// and those whose value is gone.
void WriteValues(std::ostream& out, const Key& key) {
  if (key.notes.empty()) {
    for (const auto& [name, v] : key.values) out << ValueLine(name, v) << "\n";
    return;
  }
  std::unordered_map<std::u16string, std::vector<const Note*>> before;  // by the value's lower-case name
  for (const auto& [name, v] : key.values) before.try_emplace(LowerAscii(name));
  for (const auto& note : key.notes)
    if (auto it = before.find(note.before); !note.atEnd && it != before.end()) it->second.push_back(&note);
  for (const auto& [name, v] : key.values) {
    for (const Note* note : before[LowerAscii(name)]) out << note->line << "\n";
    out << ValueLine(name, v) << "\n";
  }
  for (const auto& note : key.notes)
    if (note.atEnd || !before.count(note.before)) out << note.line << "\n";
}

// Writes a root's keys depth first, in name order, with a stack of its own.
void WriteTree(std::ostream& out, const char* rootName, const Key& root) {
  struct Item {
    const Key* key;
    std::string section;
  };
  std::vector<Item> stack{{&root, rootName}};
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const Key& key = *item.key;
    if (key.isVolatile) continue;
    if (key.parent || !key.values.empty() || !key.notes.empty()) {
      out << "\n[" << item.section << "]\n";
      WriteValues(out, key);
    }
    for (auto c = key.children.rbegin(); c != key.children.rend(); ++c)
      stack.push_back({c->second.get(), item.section + "\\" + Utf16ToUtf8(c->second->name)});
  }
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

bool IsUtf8(std::string_view text) {
  bool bad = false;
  for (size_t pos = 0; pos < text.size() && !bad;) NextUtf8(text, &pos, &bad);
  return !bad;
}

// The board's own comments, written afresh at every write: not kept as a person's.
const char* const kHeading[] = {
    "; The board's registry: one [ROOT\\path] section per key, then its values",
    "; (\"name\"=sz:\"text\" | expand_sz:\"text\" | dword:hhhhhhhh | hex(TYPE):bytes; @ is the default value).",
};
const char kUnreadHeading[] = "; Lines the board could not read, kept as they were:";

bool IsComment(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == ';';
}

bool IsBoardsComment(const std::string& line) {
  return line == kHeading[0] || line == kHeading[1] || line == kUnreadHeading;
}

// Reads a registry file's text into `tree`, an empty one; with `report`, the lines it
// cannot read are reported on standard error.
void Parse(const std::string& text, Tree* tree, bool report) {
  auto& unread = tree->unread;
  std::istringstream in(text);
  std::shared_ptr<Key> current;
  std::string section;  // the section line the lines below belong to
  bool sectionUnread = false;
  int lineNo = 0;
  // Where each value read so far stands in its key, by lower-case name: a key of many
  // values loads in linear time.
  std::unordered_map<const Key*, std::unordered_map<std::u16string, size_t>> places;
  auto keepQuietly = [&](const std::string& line) {
    if (unread.empty() || unread.back().section != section) unread.push_back({section, {}});
    if (!line.empty()) unread.back().lines.push_back(line);
  };
  auto keep = [&](const std::string& line, const char* what) {
    if (report)
      std::fprintf(stderr, "board: %s:%d: %s; the line is kept as it was\n", FilePath().string().c_str(), lineNo,
                   what);
    keepQuietly(line);
  };
  // Comments read in a key's section that wait for the value they stand before.
  std::vector<std::string> pending;
  auto settle = [&](const std::u16string* value) {
    for (auto& line : pending)
      current->notes.push_back({std::move(line), value == nullptr, value ? LowerAscii(*value) : u""});
    pending.clear();
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    while (!line.empty() && line.back() == '\r') line.pop_back();  // a file saved with CRLF, or stray CRs
    if (line.empty() || IsBoardsComment(line)) continue;
    if (IsComment(line)) {
      if (current) pending.push_back(line);
      else keepQuietly(line);  // at the top, or in a section that could not be read
      continue;
    }
    if (line[0] == '[') {
      if (current) settle(nullptr);
      current = nullptr;
      section = line;
      sectionUnread = true;
      if (line.back() != ']') {
        keep("", "a section needs a closing ]");
        continue;
      }
      if (!IsUtf8(line)) {  // read with replacement characters, two such keys would be one
        keep("", "a key name that is not UTF-8");
        continue;
      }
      std::u16string path = Utf8ToUtf16(line.substr(1, line.size() - 2));
      size_t slash = path.find(u'\\');
      std::u16string rootName = path.substr(0, slash);
      std::shared_ptr<Key> root;
      for (const auto& r : kRoots)
        if (EqualsNoCase(rootName, Utf8ToUtf16(r.name))) root = RootOf(*tree, r.hkey);
      if (!root) {
        keep("", "unknown root key");
        continue;
      }
      std::u16string below = slash == std::u16string::npos ? u"" : path.substr(slash + 1);
      if (!WithinBounds(*root, SplitPath(below))) {
        keep("", "a key deeper than 16 levels or with a name longer than 255 characters");
        continue;
      }
      current = Descend(root, below, true, false, nullptr);
      sectionUnread = false;
      continue;
    }
    if (sectionUnread) {  // the values of a section that could not be read
      unread.back().lines.push_back(line);
      continue;
    }
    if (!current) {
      keep(line, "a value outside any section");
      continue;
    }
    if (!IsUtf8(line)) {
      keep(line, "a line that is not UTF-8");
      continue;
    }
    std::u16string name;
    size_t pos = 0;
    if (line.rfind("@=", 0) == 0) {
      pos = 2;
    } else if (!Unquote(line, &pos, &name) || pos >= line.size() || line[pos] != '=') {
      keep(line, "expected \"name\"=value");
      continue;
    } else {
      ++pos;
    }
    Value v;
    if (name.size() > kMaxNameLength) {
      keep(line, "a value name longer than 255 characters");
      continue;
    }
    if (!ParseValue(line.substr(pos), &v)) {
      keep(line, "bad value");
      continue;
    }
    settle(&name);
    auto [at, added] = places[current.get()].try_emplace(LowerAscii(name), current->values.size());
    if (added) current->values.emplace_back(name, v);
    else current->values[at->second].second = v;
  }
  if (current) settle(nullptr);
}

}  // namespace

void LoadText(const std::string& text) {
  Tree tree = EmptyTree();
  Parse(text, &tree, true);
  S().tree = std::move(tree);
}

std::string Text() {
  std::ostringstream out;
  out << kHeading[0] << "\n" << kHeading[1] << "\n";
  const auto& unread = S().tree.unread;
  for (const auto& u : unread)
    if (u.section.empty())
      for (const auto& line : u.lines) out << line << "\n";
  for (const auto& r : kRoots) WriteTree(out, r.name, *RootKey(r.hkey));
  bool noted = false;
  for (const auto& u : unread) {
    if (u.section.empty()) continue;
    if (!noted) out << "\n" << kUnreadHeading << "\n";
    noted = true;
    out << "\n" << u.section << "\n";
    for (const auto& line : u.lines) out << line << "\n";
  }
  return out.str();
}

namespace {

void Forget(Seen* seen) {
  if (seen->fd >= 0) ::close(seen->fd);
  *seen = Seen{};
}

// Whether the file is still the one this program last read or wrote.
bool Unchanged(bool exists, const struct stat& now) {
  const Seen& seen = S().seen;
  if (exists != seen.exists) return false;
  if (!exists) return true;
  const struct stat& was = seen.st;
  return now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_mode == was.st_mode &&
         now.st_size == was.st_size && now.st_mtim.tv_sec == was.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == was.st_mtim.tv_nsec && now.st_ctim.tv_sec == was.st_ctim.tv_sec &&
         now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

enum class Found { Nothing, Read, Refused };

// Reads the registry's file as it is now and notes what identifies it. It must be a
// plain file (a FIFO there would block the board for ever) and no link (the board's
// files are its own, never another's read through a link); one that is not is Refused,
// with *why saying what it is.
Found ReadNow(std::string* text, std::string* why) {
  Seen& seen = S().seen;
  Forget(&seen);
  int fd = board::OpenPlainFileAt(AT_FDCWD, FilePath().c_str(), O_RDONLY | O_NOFOLLOW, 0, why);
  if (fd < 0) {
    if (errno == ENOENT) return Found::Nothing;
    // Noted as it is, so that the note is not repeated while it stays so.
    seen.exists = ::fstatat(AT_FDCWD, FilePath().c_str(), &seen.st, AT_SYMLINK_NOFOLLOW) == 0;
    return Found::Refused;
  }
  if (::fstat(fd, &seen.st) == 0) {  // before the read: an edit while it reads shows as a change later
    seen.exists = true;
    seen.fd = fd;
  }
  text->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      std::fprintf(stderr, "board: cannot read %s: %s; what was read is used\n", FilePath().string().c_str(),
                   std::strerror(errno));
    if (n <= 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  if (seen.fd != fd) ::close(fd);
  return Found::Read;
}

// Reads the registry's file when a session opens. One that cannot be read leaves the
// registry empty, with a note; the next write replaces it.
void Load() {
  S().lockNoted = false;
  std::string text, why;
  Found found = ReadNow(&text, &why);
  if (found == Found::Refused)
    std::fprintf(stderr, "board: cannot read %s: %s; the registry starts empty\n", FilePath().string().c_str(),
                 why.c_str());
  LoadText(found == Found::Read ? text : "");  // nothing there: a fresh device, an empty registry
}

// Marks a key and everything below it deleted: their handles say so from now on.
void MarkDeleted(Key* doomed) {
  std::vector<Key*> stack{doomed};
  while (!stack.empty()) {
    Key* k = stack.back();
    stack.pop_back();
    k->deleted = true;
    k->parent = nullptr;
    for (auto& [n, c] : k->children) stack.push_back(c.get());
  }
}

// Brings this program's keys up to `fresh`, what the file holds now, in place, so that
// the keys its handles stand for stay those of the registry: values and comments become
// the file's, a key the file no longer has is deleted (a volatile one, never in the
// file, stays), a key only the file has is added.
void Merge(Tree&& fresh) {
  Tree& mine = S().tree;
  struct Pair {
    Key* mine;
    Key* fresh;
  };
  std::vector<Pair> stack;
  for (const auto& r : kRoots) stack.push_back({RootKey(r.hkey).get(), RootOf(fresh, r.hkey).get()});
  while (!stack.empty()) {
    auto [m, f] = stack.back();
    stack.pop_back();
    m->values = std::move(f->values);
    m->notes = std::move(f->notes);
    m->isVolatile = false;  // the file has it
    for (auto it = m->children.begin(); it != m->children.end();) {
      auto there = f->children.find(it->first);
      if (there != f->children.end()) {
        stack.push_back({it->second.get(), there->second.get()});
        ++it;
      } else if (it->second->isVolatile) {
        ++it;
      } else {
        MarkDeleted(it->second.get());
        it = m->children.erase(it);
      }
    }
    for (auto& [lower, child] : f->children) {
      if (m->children.count(lower)) continue;
      child->parent = m;
      m->children.emplace(lower, child);
    }
  }
  mine.unread = std::move(fresh.unread);
}

// Reads the file again when it is not the one this program last read or wrote.
void Refresh() {
  struct stat now {};
  bool exists = ::fstatat(AT_FDCWD, FilePath().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return;  // cannot tell: this program's copy stands
  if (Unchanged(exists, now)) return;
  std::string text, why;
  if (ReadNow(&text, &why) == Found::Refused) {
    std::fprintf(stderr, "board: cannot read %s: %s; this program's registry is written in its place\n",
                 FilePath().string().c_str(), why.c_str());
    return;
  }
  Tree fresh = EmptyTree();
  Parse(text, &fresh, false);  // what it cannot read was reported when it was first read
  Merge(std::move(fresh));
}

// The lock of the registry's file, held for the object's life so that the programs of
// one board change it in turn. One that cannot be taken (a board folder this user
// cannot write, say) is reported once; the change goes on without it.
class FileLock {
 public:
  FileLock() {
    std::string why;
    std::string name = (board::BoardDir() / "registry.lock").string();
    fd_ = board::OpenPlainFileAt(AT_FDCWD, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644, &why);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0 && !S().lockNoted) {
      S().lockNoted = true;
      std::fprintf(stderr, "board: cannot lock %s: %s; the registry is written without it\n", name.c_str(),
                   why.c_str());
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// One change to the registry, made over what its file holds now: the lock is held for
// the object's life, and this program's copy is brought up to the file before the
// change is made. Save writes the whole registry, through a new file renamed into place.
class Change {
 public:
  Change() { Refresh(); }

  void Save() {
    std::string text = Text();
    std::string why;
    int kept = -1;
    int dir = ::open(board::BoardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || !ReplaceFileAt(dir, FilePath().filename().string(),
                                  std::vector<uint8_t>(text.begin(), text.end()), &why, &kept)) {
      std::fprintf(stderr, "board: cannot write %s: %s\n", FilePath().string().c_str(),
                   dir < 0 ? "no board folder" : why.c_str());
    } else {
      Seen& seen = S().seen;
      Forget(&seen);
      if (::fstat(kept, &seen.st) == 0) {
        seen.exists = true;
        seen.fd = kept;
      } else {
        ::close(kept);  // unknown: the next change reads the file again
      }
    }
    if (dir >= 0) ::close(dir);
  }

 private:
  FileLock lock_;
};

std::shared_ptr<Key> Existing(HKEY root, std::u16string_view path) {
  auto r = RootKey(root);
  return r ? Descend(r, path, false, false, nullptr) : nullptr;
}

std::string KeyText(HKEY hkey, LPCWSTR sub) {
  LONG e;
  auto k = KeyOf(hkey, &e);
  std::string base = k ? PathOf(*k) : "(bad key)";
  if (sub && reinterpret_cast<uintptr_t>(sub) < 0x10000) return base + "\\(unreadable)";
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
  Change change;
  auto k = Descend(r, path, true, false, nullptr);
  if (!k) return;
  if (Value* old = FindValue(*k, name)) *old = value;
  else k->values.emplace_back(std::u16string(name), value);
  change.Save();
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

// The device maps nothing in the first 64 KB: a pointer there (a small integer passed
// by mistake) is refused with ERROR_NOACCESS instead of being read or written.
bool Unmapped(const void* p) { return p && reinterpret_cast<uintptr_t>(p) < 0x10000; }

// A name for traces; "" for a pointer that cannot be read.
std::u16string_view Name(LPCWSTR name) { return Unmapped(name) ? u"" : kernel::Wide(name); }

std::string ValueText(HKEY hKey, LPCWSTR name) {
  return KeyText(hKey, nullptr) + " \"" + kernel::Utf16ToUtf8(Name(name)) + "\"";
}

// A text value keeps its terminator: one is added when the data lacks it. An empty one
// stays empty, as on the device.
void Terminate(Value* v) {
  if ((v->type != REG_SZ && v->type != REG_EXPAND_SZ) || v->data.empty()) return;
  if (v->data.size() % 2) v->data.push_back(0);
  size_t n = v->data.size();
  if (n < 2 || v->data[n - 2] || v->data[n - 1]) v->data.insert(v->data.end(), {0, 0});
}

}  // namespace

LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  (void)Reserved, (void)lpClass, (void)samDesired, (void)lpSecurityAttributes;
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::Enter("RegCreateKeyExW", &code)) return Trace(code, "RegCreateKeyExW", what);
  if (!phkResult) return Trace(ERROR_INVALID_PARAMETER, "RegCreateKeyExW", what);
  if (Unmapped(phkResult) || Unmapped(lpSubKey) || Unmapped(lpdwDisposition))
    return Trace(ERROR_NOACCESS, "RegCreateKeyExW", what);
  *phkResult = nullptr;
  Change change;  // a key made over what the file holds now
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return Trace(error, "RegCreateKeyExW", what);
  bool created = false;
  auto key = Descend(base, kernel::Wide(lpSubKey), true, (dwOptions & REG_OPTION_VOLATILE) != 0, &created);
  if (!key) return Trace(ERROR_INVALID_PARAMETER, "RegCreateKeyExW", what);  // too deep, or a name too long
  *phkResult = static_cast<HKEY>(kernel::AddHandle(std::make_shared<KeyObject>(key)));
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  if (created) change.Save();
  board::trace::Log("reg", "RegCreateKeyExW %s -> ERROR_SUCCESS %s %p", what.c_str(),
                    created ? "created" : "opened", static_cast<void*>(*phkResult));
  return ERROR_SUCCESS;
}

LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  (void)ulOptions, (void)samDesired;
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::Enter("RegOpenKeyExW", &code)) return Trace(code, "RegOpenKeyExW", what);
  if (!phkResult) return Trace(ERROR_INVALID_PARAMETER, "RegOpenKeyExW", what);
  if (Unmapped(phkResult)) return Trace(ERROR_NOACCESS, "RegOpenKeyExW", what);
  // A failed open leaves the caller's handle null.
  auto fail = [&](LONG error) {
    *phkResult = nullptr;
    return Trace(error, "RegOpenKeyExW", what);
  };
  if (Unmapped(lpSubKey)) return fail(ERROR_NOACCESS);
  if (!kernel::Wide(lpSubKey).empty() && lpSubKey[0] == u'\\') return fail(ERROR_BAD_PATHNAME);
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return fail(error);
  auto key = Descend(base, kernel::Wide(lpSubKey), false, false, nullptr);
  if (!key) return fail(ERROR_FILE_NOT_FOUND);
  *phkResult = static_cast<HKEY>(kernel::AddHandle(std::make_shared<KeyObject>(key)));
  board::trace::Log("reg", "RegOpenKeyExW %s -> ERROR_SUCCESS %p", what.c_str(), static_cast<void*>(*phkResult));
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  (void)Reserved;
  DWORD code;
  std::string what = ValueText(hKey, lpValueName) + " " + TypeName(dwType) + " " + std::to_string(cbData);
  if (kernel::Enter("RegSetValueExW", &code)) return Trace(code, "RegSetValueExW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegSetValueExW", what);
  if (Unmapped(lpValueName) || (cbData && Unmapped(lpData))) return Trace(ERROR_NOACCESS, "RegSetValueExW", what);
  std::u16string_view name = kernel::Wide(lpValueName);
  if ((!lpData && cbData) || (dwType == REG_DWORD && cbData != 4) || name.size() > kMaxNameLength)
    return Trace(ERROR_INVALID_PARAMETER, "RegSetValueExW", what);
  Value v{dwType, std::vector<uint8_t>(lpData, lpData + cbData)};
  Terminate(&v);
  std::optional<Change> change;
  if (!key->isVolatile) change.emplace();  // a value kept in the file is set over what the file holds now
  if (key->deleted) return Trace(ERROR_KEY_DELETED, "RegSetValueExW", what);  // by another program meanwhile
  if (Value* old = FindValue(*key, name)) *old = v;
  else key->values.emplace_back(std::u16string(name), v);
  if (change) change->Save();
  return Trace(ERROR_SUCCESS, "RegSetValueExW", what);
}

LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  (void)lpReserved;
  DWORD code;
  std::string what = ValueText(hKey, lpValueName);
  if (kernel::Enter("RegQueryValueExW", &code)) return Trace(code, "RegQueryValueExW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegQueryValueExW", what);
  if (Unmapped(lpValueName) || Unmapped(lpType) || Unmapped(lpData) || Unmapped(lpcbData))
    return Trace(ERROR_NOACCESS, "RegQueryValueExW", what);
  if (lpData && !lpcbData) return Trace(ERROR_INVALID_PARAMETER, "RegQueryValueExW", what);
  // Read before anything is written: a caller may pass one variable for type and size.
  DWORD capacity = lpcbData ? *lpcbData : 0;
  const Value* v = FindValue(*key, kernel::Wide(lpValueName));
  if (!v) {
    if (lpcbData && !lpData) *lpcbData = 0;
    return Trace(ERROR_FILE_NOT_FOUND, "RegQueryValueExW", what);
  }
  DWORD size = static_cast<DWORD>(v->data.size());
  LONG result = ERROR_SUCCESS;
  if (lpData && capacity < size) result = ERROR_MORE_DATA;  // nothing is copied; the size says what it needs
  else if (lpData && size) std::memcpy(lpData, v->data.data(), size);
  if (lpType) *lpType = v->type;
  if (lpcbData) *lpcbData = size;
  return Trace(result, "RegQueryValueExW", what);
}

LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  DWORD code;
  std::string what = ValueText(hKey, lpValueName);
  if (kernel::Enter("RegDeleteValueW", &code)) return Trace(code, "RegDeleteValueW", what);
  LONG error;
  auto key = KeyOf(hKey, &error);
  if (!key) return Trace(error, "RegDeleteValueW", what);
  if (Unmapped(lpValueName)) return Trace(ERROR_NOACCESS, "RegDeleteValueW", what);
  std::u16string_view name = kernel::Wide(lpValueName);
  std::optional<Change> change;
  if (!key->isVolatile) change.emplace();
  if (key->deleted) return Trace(ERROR_KEY_DELETED, "RegDeleteValueW", what);
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (kernel::EqualsNoCase(it->first, name)) {
      key->values.erase(it);
      if (change) change->Save();
      return Trace(ERROR_SUCCESS, "RegDeleteValueW", what);
    }
  }
  return Trace(ERROR_FILE_NOT_FOUND, "RegDeleteValueW", what);
}

// As on the device, a key is deleted with everything below it; an empty subkey deletes
// the key the handle names, a null one is refused.
LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  DWORD code;
  std::string what = KeyText(hKey, lpSubKey);
  if (kernel::Enter("RegDeleteKeyW", &code)) return Trace(code, "RegDeleteKeyW", what);
  Change change;
  LONG error;
  auto base = KeyOf(hKey, &error);
  if (!base) return Trace(error, "RegDeleteKeyW", what);
  if (Unmapped(lpSubKey)) return Trace(ERROR_NOACCESS, "RegDeleteKeyW", what);
  std::shared_ptr<Key> doomed = Descend(base, kernel::Wide(lpSubKey), false, false, nullptr);
  if (!doomed) return Trace(ERROR_FILE_NOT_FOUND, "RegDeleteKeyW", what);
  if (!doomed->parent) return Trace(ERROR_ACCESS_DENIED, "RegDeleteKeyW", what);  // a root stays
  if (!lpSubKey) return Trace(ERROR_INVALID_PARAMETER, "RegDeleteKeyW", what);  // only "" names the key itself
  Key* parent = doomed->parent;
  MarkDeleted(doomed.get());
  parent->children.erase(kernel::LowerAscii(doomed->name));
  change.Save();
  return Trace(ERROR_SUCCESS, "RegDeleteKeyW", what);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  DWORD code;
  if (kernel::Enter("RegCloseKey", &code)) return Trace(code, "RegCloseKey", "");
  char what[32];
  std::snprintf(what, sizeof what, "%p", static_cast<void*>(hKey));
  if (RootKey(hKey)) return Trace(ERROR_SUCCESS, "RegCloseKey", what);
  if (!kernel::FindHandle<KeyObject>(reinterpret_cast<HANDLE>(hKey)))
    return Trace(ERROR_INVALID_HANDLE, "RegCloseKey", what);
  kernel::RemoveHandle(reinterpret_cast<HANDLE>(hKey));
  return Trace(ERROR_SUCCESS, "RegCloseKey", what);
}
