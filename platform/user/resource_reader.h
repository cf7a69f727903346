// Bounds-checked reading of little-endian resource data. A read that would pass the end
// marks the reader failed and gives zero, so a parser can read a whole record and test
// once; nothing past the span is ever touched.
#pragma once

#include <cstring>

#include "user/resources.h"

namespace user::res {

class Reader {
 public:
  explicit Reader(Bytes data, size_t pos = 0) : data_(data), pos_(pos), ok_(pos <= data.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? data_.size() - pos_ : 0; }

  uint8_t Byte() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  uint16_t Word() {
    uint8_t b[2] = {};
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t Dword() {
    uint8_t b[4] = {};
    Take(b, 4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  short Short() { return static_cast<short>(Word()); }

  // A zero-terminated UTF-16 text; the terminator must be inside the data.
  std::u16string Text() {
    std::u16string text;
    while (ok_) {
      char16_t c = Word();
      if (!ok_ || c == 0) break;
      text.push_back(c);
    }
    return text;
  }
  // 0xFFFF and an ordinal, or a text (a lone 0 is ordinal 0: none).
  NameOrId NameOrOrdinal() {
    NameOrId id;
    if (left() < 2) {
      ok_ = false;
      return id;
    }
    uint16_t first = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    if (first == 0xFFFF) {
      pos_ += 2;
      id.ordinal = Word();
    } else if (first == 0) {
      pos_ += 2;
    } else {
      id.isText = true;
      id.text = Text();
    }
    return id;
  }
  Bytes Span(size_t n) {
    if (!ok_ || n > data_.size() - pos_) {
      ok_ = false;
      return {};
    }
    Bytes s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(size_t n) { Span(n); }
  // Moves to the next multiple of `unit` from the start of the data.
  void Align(size_t unit) {
    size_t to = (pos_ + unit - 1) / unit * unit;
    if (to > data_.size()) {
      // Padding at the very end of the data may be missing; nothing follows it then.
      pos_ = data_.size();
      return;
    }
    pos_ = to;
  }

 private:
  void Take(uint8_t* out, size_t n) {
    if (!ok_ || n > data_.size() - pos_) {
      ok_ = false;
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
  }

  Bytes data_;
  size_t pos_;
  bool ok_;
};

}  // namespace user::res
