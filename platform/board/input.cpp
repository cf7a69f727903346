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

bool AnswerPrompt(const Answer& answer) { return Current().answer && Current().answer(answer); }

bool PromptIsUp() { return Current().promptIsUp && Current().promptIsUp(); }

void Quit() {
  if (Current().quit) Current().quit();
}

void Show(std::FILE* out) {
  if (Current().show) Current().show(out);
  else std::fprintf(out, "(no windows)\n");
}

}  // namespace board::input
