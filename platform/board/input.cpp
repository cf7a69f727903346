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

namespace {

const char kNoWindows[] = "no window takes input";

}  // namespace

std::string Mouse(MouseEdge edge, long x, long y) { return Current().mouse ? Current().mouse(edge, x, y) : kNoWindows; }

std::string ClickAt(long x, long y) { return Current().clickAt ? Current().clickAt(x, y) : kNoWindows; }

std::string Click(const ControlRef& control) { return Current().click ? Current().click(control) : kNoWindows; }

std::string Menu(const std::string& spec) { return Current().menu ? Current().menu(spec) : kNoWindows; }

std::string Select(long id, const ItemRef& item) { return Current().select ? Current().select(id, item) : kNoWindows; }

std::string Slide(long id, long pos) { return Current().slide ? Current().slide(id, pos) : kNoWindows; }

std::string Type(long id, const std::string& text) { return Current().type ? Current().type(id, text) : kNoWindows; }

bool Queue(std::function<void()> action) {
  if (Current().queue) return Current().queue(std::move(action));
  action();
  return true;
}

}  // namespace board::input
