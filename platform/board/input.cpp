#include "board/input.h"

namespace board::input {
namespace {

Sink* g_sink = nullptr;

const char kNoWindows[] = "no window takes input";

}  // namespace

void SetSink(Sink* sink) { g_sink = sink; }

void Key(uint32_t vk, KeyEdge edge) {
  if (g_sink) g_sink->Key(vk, edge);
}

bool CloseActive() { return g_sink && g_sink->CloseActive(); }

bool AnswerPrompt(const Answer& answer) { return g_sink && g_sink->AnswerPrompt(answer); }

bool PromptIsUp() { return g_sink && g_sink->PromptIsUp(); }

void Quit() {
  if (g_sink) g_sink->Quit();
}

void Show(std::FILE* out) {
  if (g_sink) g_sink->Show(out);
  else std::fprintf(out, "(no windows)\n");
}

std::string Mouse(MouseEdge edge, long x, long y) { return g_sink ? g_sink->Mouse(edge, x, y) : kNoWindows; }

std::string ClickAt(long x, long y) { return g_sink ? g_sink->ClickAt(x, y) : kNoWindows; }

std::string Click(const ControlRef& control) { return g_sink ? g_sink->Click(control) : kNoWindows; }

std::string Menu(const std::string& spec) { return g_sink ? g_sink->Menu(spec) : kNoWindows; }

std::string Select(long id, const ItemRef& item) { return g_sink ? g_sink->Select(id, item) : kNoWindows; }

std::string Slide(long id, long pos) { return g_sink ? g_sink->Slide(id, pos) : kNoWindows; }

std::string Type(long id, const std::string& text) { return g_sink ? g_sink->Type(id, text) : kNoWindows; }

bool Queue(std::function<void()> action) {
  if (g_sink) return g_sink->Queue(std::move(action));
  action();
  return true;
}

}  // namespace board::input
