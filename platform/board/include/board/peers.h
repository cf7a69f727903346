// The other programs on the same board: a lock-protected list of every program's
// top-level windows and a socket per program for requests between them, all kept in
// BOARD_DIR/peers.
//
// A program starts taking part when it first publishes a window. It serves requests
// at its input points (the clock's waits call Serve and wake on Fd), and removes its
// entries and socket when it leaves; the entries of a program that died are dropped by
// whoever next reads the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board::peers {

// Starts over for a new board session: leaves the board the last session published on.
void StartSession();

struct WindowEntry {
  int pid = 0;
  uint32_t handle = 0;
  std::string className;  // UTF-8
  std::string title;      // UTF-8
};

// Replaces this program's entries in the list. An empty list from a program that has
// published nothing yet creates nothing on the board. False when the list cannot be
// written (the reason is traced on "win").
bool Publish(const std::vector<WindowEntry>& mine);

// The entries of the other live programs, in list order.
std::vector<WindowEntry> OtherWindows();

// A request from one program to another; every field is checked by the receiver. On
// the socket it is five 32-bit words in host order: kMagic, 20 (its size), kind, handle,
// flags; the answer is two: kMagic, status.
constexpr uint32_t kMagic = 0x4E495742;  // "BWIN"
struct Request {
  uint32_t kind = 0;
  uint32_t handle = 0;
  uint32_t flags = 0;
};
constexpr uint32_t kActivate = 1;       // bring `handle` to the front
constexpr uint32_t kWithOwned = 0x1;    // flag: its owned windows come along

enum class Status : uint32_t {
  Done = 0,
  BadRequest = 1,  // malformed, or an unknown kind or flag
  NoWindow = 2,    // the handle is none of the receiver's top-level windows
  NoPeer = 100,    // sender side: the program is gone (its entries were dropped)
  NoAnswer = 101,  // sender side: no answer in time
};

// Sends a request to program `pid` and waits (at most a few seconds of host time) for
// its answer.
Status Send(int pid, const Request& request);

// What the program does with a request it receives: the window core implements it,
// start-up registers it, and it outlives every session. Its answer goes back; without a
// receiver every request is answered NoWindow.
class Receiver {
 public:
  virtual Status Receive(int fromPid, const Request& request) = 0;

 protected:
  ~Receiver() = default;
};
void SetReceiver(Receiver* receiver);

// The listening socket while this program takes part, else -1.
int Fd();
// Answers the requests that are waiting, without blocking on any of them. The socket is
// only touched when a request waits: after Polled(true), or at most every few
// milliseconds of host time when nothing reports on it.
void Serve();
// A wait polled the socket (Fd) and found it readable or not.
void Polled(bool readable);

// Removes this program's entries and socket. Also runs at process exit and when a new
// session opens.
void Leave();

}  // namespace board::peers
