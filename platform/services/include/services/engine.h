// The core's 2D engine: checks a transfer command against the memory it names, and
// carries a checked command out on the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <vshcore.h>

namespace services {

// A surface the engine reads or writes: its pixel (0, 0), row pitch and format.
struct Plane {
  uint8_t* base = nullptr;
  uint32_t stride = 0;
  uint32_t format = 0;
  int bits = 0;
  std::shared_ptr<uint8_t> keep;  // holds the bytes while the command is queued
  const uint8_t* blockBegin = nullptr;
  const uint8_t* blockEnd = nullptr;
};

// Copies a command in 16-byte moves. Every request copies its command; the string
// instruction the compiler makes of a plain assignment of this size costs a few times as
// much.
inline void CopyCommand(HLX_TRANSFER_COMMAND* to, const HLX_TRANSFER_COMMAND& from) {
  using Piece = uint64_t __attribute__((vector_size(16)));
  static_assert(sizeof(HLX_TRANSFER_COMMAND) % 8 == 0 && sizeof(HLX_TRANSFER_COMMAND) >= 16);
  auto* d = reinterpret_cast<uint8_t*>(to);
  const auto* s = reinterpret_cast<const uint8_t*>(&from);
  for (size_t i = 0; i + sizeof(Piece) <= sizeof from; i += sizeof(Piece)) {
    Piece p;
    std::memcpy(&p, s + i, sizeof p);
    std::memcpy(d + i, &p, sizeof p);
  }
  // The last bytes: a piece ending at the end, whatever it overlaps.
  Piece last;
  std::memcpy(&last, s + sizeof from - sizeof last, sizeof last);
  std::memcpy(d + sizeof from - sizeof last, &last, sizeof last);
}

// A command that passed the checks, with its memory resolved.
struct Job {
  // Left as it is: the checks copy the command in before anything reads it, so that a
  // queue slot costs no clearing of a command's worth of bytes.
  Job() {}
  HLX_TRANSFER_COMMAND cmd;
  Plane src, dst;
  const uint8_t* palette = nullptr;
  std::shared_ptr<uint8_t> keepPalette;
  uint32_t paletteSync = 0;  // the palette's block is in use until the command is done
  // The area written, relative to the destination plane's pixel (0, 0), unrotated.
  int dstLeft = 0, dstTop = 0, dstRight = 0, dstBottom = 0;
  // Spans of the 16-pixel aligned area that the rotated frame mirrors against.
  int spanX = 0, spanY = 0;
};

// Checks every field of a command and resolves its memory into *job, a fresh Job. A
// command reaches only the blocks of memory context `memContext`, looked up in the core.
// On refusal returns false with the reason in *why, having touched no pixel; *job is then
// to be dropped.
bool CheckCommand(const HLX_TRANSFER_COMMAND& cmd, uint32_t memContext, Job* job, std::string* why);

// Carries out a checked command.
void Execute(const Job& job);

// Pixel format facts of the transfer formats.
int BitsPerPixel(uint32_t format);   // 0 for a format the engine does not know
bool IsDestinationFormat(uint32_t format);
// 0xAARRGGBB of a stored pixel value, and back.
uint32_t ToArgb(uint32_t format, uint32_t raw);
uint32_t FromArgb(uint32_t format, uint32_t argb);

}  // namespace services
