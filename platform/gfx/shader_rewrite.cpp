// Mesa knows nothing of the extension's shading-language names, so a shader is handed
// over with them replaced: samplerStreamQTX becomes sampler2D, textureStreamQTX becomes
// texture2D, the "#extension GL_QTX_texture_stream..." directive is blanked, and
// GL_QTX_texture_stream2 is defined for the preprocessor. Mesa refuses to define names
// that start with "GL_", so the name is defined under an alias that the shader's uses are
// renamed to. Every line stays on its line number, so a compile error's log still points
// at the program's own text.
#include <cctype>
#include <string>

#include "front.h"

namespace gfx {
namespace {

constexpr char kStream2Alias[] = "QTXgl_texture_stream2";

bool IsIdentChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

void ReplaceWord(std::string* text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    bool startOk = pos == 0 || !IsIdentChar((*text)[pos - 1]);
    size_t end = pos + from.size();
    bool endOk = end >= text->size() || !IsIdentChar((*text)[end]);
    if (startOk && endOk) {
      text->replace(pos, from.size(), to);
      pos += to.size();
    } else {
      pos = end;
    }
  }
}

// The directive's words: "#", "extension", name (blanks may stand between them).
bool IsStreamExtensionDirective(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 9, "extension") != 0) return false;
  i = line.find_first_not_of(" \t", i + 9);
  return i != std::string::npos && line.compare(i, 21, "GL_QTX_texture_stream") == 0;
}

bool IsVersionDirective(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  return i != std::string::npos && line.compare(i, 7, "version") == 0;
}

}  // namespace

std::string RewriteStreamShader(const std::string& source, bool defineStream2) {
  std::string out;
  out.reserve(source.size() + 64);
  bool preambleDone = !defineStream2;
  bool firstContentSeen = false;
  size_t start = 0;
  int lineNumber = 0;
  while (start <= source.size()) {
    size_t nl = source.find('\n', start);
    bool last = nl == std::string::npos;
    std::string line = source.substr(start, last ? std::string::npos : nl - start);
    ++lineNumber;
    bool blank = line.find_first_not_of(" \t\r") == std::string::npos;
    if (!preambleDone && !blank && !firstContentSeen) {
      firstContentSeen = true;
      // The definition goes before the first line, or after a #version line, which must
      // come first; #line then puts the following text back on its own numbers.
      if (IsVersionDirective(line)) {
        out += line + "\n#define " + std::string(kStream2Alias) + " 1\n#line " + std::to_string(lineNumber + 1) + "\n";
        preambleDone = true;
        if (last) break;
        start = nl + 1;
        continue;
      }
      std::string head = out;  // blank lines before the first text
      out = "#define " + std::string(kStream2Alias) + " 1\n#line 1\n" + head;
      preambleDone = true;
    }
    if (IsStreamExtensionDirective(line)) line.assign(line.size(), ' ');
    out += line;
    if (last) break;
    out += '\n';
    start = nl + 1;
  }
  if (defineStream2) ReplaceWord(&out, "GL_QTX_texture_stream2", kStream2Alias);
  ReplaceWord(&out, "samplerStreamQTX", "sampler2D");
  ReplaceWord(&out, "textureStreamQTX", "texture2D");
  return out;
}

}  // namespace gfx
