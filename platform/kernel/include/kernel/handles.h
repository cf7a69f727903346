// The kernel's handle table: every object a program holds by a HANDLE (files, find
// searches, open devices, device activations, power requirements, registry keys) is a
// KernelObject here.
//
// Handle values are small, distinct and never 0 or -1 (INVALID_HANDLE_VALUE); a value
// is not given out again within a session, so a stale handle never finds a new object.
// A new session closes every handle that is left.
#pragma once

#include <memory>

#include <windef.h>

namespace kernel {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // For traces: "file", "device", "key", ...
  virtual const char* Kind() const = 0;
};

// Enters an object into the table and gives its handle.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object of a handle, or null for a handle that is not open.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

// The object of a handle when it is a T, else null.
template <class T>
std::shared_ptr<T> FindHandle(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

// Takes the handle out of the table; the object is destroyed when no one else holds it.
// False when the handle is not open.
bool RemoveHandle(HANDLE handle);

// Closes every handle (a new session).
void ResetHandles();

// How many handles are open (for tests: leaks).
size_t OpenHandleCount();

}  // namespace kernel
