#include "board/input.h"

namespace board::input {
namespace {

Handlers& Current() {
  static Handlers& handlers = *new Handlers;
  return handlers;
}

}  // namespace

void SetHandlers(Handlers handlers) { Current() = std::move(handlers); }

void Key(uint32_t vk, KeyEdge edge) {
  if (Current().key) Current().key(vk, edge);
}

bool CloseActive() { return Current().closeActive && Current().closeActive(); }

bool AnswerBox(int id) { return Current().answerBox && Current().answerBox(id); }

bool BoxIsUp() { return Current().boxIsUp && Current().boxIsUp(); }

void Quit() {
  if (Current().quit) Current().quit();
}

void Show(std::FILE* out) {
  if (Current().show) Current().show(out);
  else std::fprintf(out, "(no windows)\n");
}

}  // namespace board::input
