// The handle table, and CloseHandle for every kind of object in it.
#include "kernel/handles.h"

#include <map>
#include <vector>

#include <windows.h>

#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"

namespace kernel {
namespace {

struct Table {
  std::map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table& t = *new Table;
  return t;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  auto& t = TheTable();
  uintptr_t value = t.next;
  t.next += 4;  // aligned like the device's handles, and far from -1
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
  auto& t = TheTable();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  auto& t = TheTable();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  // Destroy after the table is consistent again: a destructor may call into the kernel.
  std::shared_ptr<KernelObject> object = std::move(it->second);
  t.objects.erase(it);
  object.reset();
  return true;
}

void ResetHandles() {
  auto& t = TheTable();
  std::vector<std::shared_ptr<KernelObject>> old;
  for (auto& [value, object] : t.objects) old.push_back(std::move(object));
  t.objects.clear();
  t.next = 0x100;
  old.clear();
}

size_t OpenHandleCount() { return TheTable().objects.size(); }

}  // namespace kernel

using namespace kernel;

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (Enter("CloseHandle")) return FALSE;
  auto object = FindHandle(hObject);
  if (!object) {
    board::trace::Log("file", "CloseHandle %p -> FALSE (ERROR_INVALID_HANDLE)", hObject);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  board::trace::Log("file", "CloseHandle %p (%s)", hObject, object->Kind());
  object.reset();
  RemoveHandle(hObject);
  return TRUE;
}
