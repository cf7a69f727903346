#include "board/calls.h"

#include <cstdio>
#include <string>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"

namespace board {

namespace {

struct Registry {
  std::vector<const CallList*> lists;
  size_t count = 0;
};

Registry& TheRegistry() {
  static Registry& r = *new Registry;
  return r;
}

bool Faulted(const CallList& list, size_t index, uint32_t* code) {
  const CallInfo& info = list[index];
  if (info.failure == Failure::Never) return false;
  uint32_t c = info.defaultCode;
  if (!faults::CallFails(list, index, &c)) return false;
  if (code) *code = c;
  return true;
}

}  // namespace

bool RegisterCalls(CallList& list, std::string* error) {
  auto& r = TheRegistry();
  if (list.base_ != CallList::kUnregistered) return true;
  for (const CallInfo& row : list) {
    for (const CallList* other : r.lists)
      for (const CallInfo& theirs : *other)
        if (std::string_view(theirs.name) == row.name) {
          if (error) *error = "call '" + std::string(row.name) + "' is listed by both " + other->Part() + " and " + list.Part();
          return false;
        }
  }
  list.base_ = r.count;
  r.count += list.Size();
  r.lists.push_back(&list);
  return true;
}

const std::vector<const CallList*>& RegisteredCalls() { return TheRegistry().lists; }

size_t CallCount() { return TheRegistry().count; }

bool Enter(const CallList& list, size_t index, uint32_t* code) {
  RunDue();  // what is due happens before any platform call
  return Faulted(list, index, code);
}

bool Enter(const CallList& list, size_t index, uint32_t* code, trace::Channel channel, const std::string& args) {
  RunDue();
  trace::Log(channel, "%s(%s)", list[index].name, args.c_str());
  return Faulted(list, index, code);
}

const CallInfo* FindCall(std::string_view name, size_t* id) {
  for (const CallList* list : TheRegistry().lists)
    for (size_t i = 0; i < list->Size(); ++i)
      if (name == (*list)[i].name) {
        if (id) *id = list->Base() + i;
        return &(*list)[i];
      }
  return nullptr;
}

std::string FaultableCalls() {
  std::string out;
  for (const CallList* list : TheRegistry().lists)
    for (const auto& c : *list) {
      const char* how = nullptr;
      switch (c.failure) {
        case Failure::LastError: how = "last error"; break;
        case Failure::Status: how = "services status"; break;
        case Failure::MmResult: how = "MMRESULT 1 to 11 or 32 to 35"; break;
        case Failure::EglError: how = "EGL error"; break;
        case Failure::GlError: how = "GL error"; break;
        case Failure::NoCode: how = "no code"; break;
        case Failure::Never: continue;
      }
      char line[128];
      if (c.failure == Failure::NoCode)
        std::snprintf(line, sizeof line, "  %-36s %s\n", c.name, how);
      else
        std::snprintf(line, sizeof line, "  %-36s %s, default %u (0x%X)\n", c.name, how, c.defaultCode, c.defaultCode);
      out += line;
    }
  return out;
}

}  // namespace board
