#include "wave_stream.h"

#include <algorithm>
#include <cstdio>

namespace audio {

WaveStream::WaveStream(UINT device, const WAVEFORMATEX& format, bool running)
    : device_(device), format_(format), running_(running), since_(board::Now()) {}

uint64_t WaveStream::Position() const {
  if (pinned_) return *pinned_;
  if (!running_) return base_;
  uint64_t block = format_.nBlockAlign;
  uint64_t bytes = (board::Now() - since_) * format_.nAvgBytesPerSec / 1000 / block * block;
  return std::min(total_, base_ + bytes);
}

void WaveStream::Rebase() {
  base_ = Position();
  since_ = board::Now();
}

void WaveStream::Sync() {
  uint64_t position = Position();
  if (position > seen_) {
    Passed(seen_, position);
    seen_ = position;
  }
  while (!queue_.empty() && queue_.front().end <= position) {
    Entry e = queue_.front();
    queue_.pop_front();
    Finished(e, e.end - e.start);
  }
  ScheduleNext();
}

void WaveStream::ScheduleNext() {
  if (next_) context_.Cancel(next_);
  next_ = 0;
  if (!running_ || queue_.empty()) return;
  uint64_t block = format_.nBlockAlign;
  uint64_t end = std::min(total_, (queue_.front().end + block - 1) / block * block);
  uint64_t rate = format_.nAvgBytesPerSec;
  board::Millis ms = end > base_ ? ((end - base_) * 1000 + rate - 1) / rate : 0;
  board::Millis when = std::max(since_ + ms, board::Now() + 1);
  next_ = context_.At(when, [this] {
    next_ = 0;
    Sync();
  });
}

void WaveStream::Queue(WAVEHDR* header) {
  Sync();
  Rebase();
  queue_.push_back({header, total_, total_ + header->dwBufferLength});
  total_ += header->dwBufferLength;
  Sync();  // an empty buffer is done at once
}

bool WaveStream::Queued(const WAVEHDR* header) const {
  return std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.header == header; });
}

void WaveStream::SetRunning(bool running) {
  Sync();
  Rebase();
  running_ = running;
  ScheduleNext();
}

void WaveStream::Reset() {
  Sync();
  uint64_t position = Position();
  while (!queue_.empty()) {
    Entry e = queue_.front();
    queue_.pop_front();
    Finished(e, position > e.start ? std::min(position, e.end) - e.start : 0);
  }
  base_ = seen_ = total_ = 0;
  pinned_.reset();
  since_ = board::Now();
  ScheduleNext();
}

void WaveStream::Pin(std::optional<uint64_t> bytes) {
  Sync();
  Rebase();
  pinned_ = bytes;
  Sync();
}

MMRESULT CheckFormat(const WAVEFORMATEX* f) {
  if (!devices::DeviceContext::Reachable(f, sizeof(WAVEFORMAT) + sizeof(WORD), 0, sizeof(WAVEFORMAT) + sizeof(WORD)))
    return MMSYSERR_INVALPARAM;
  bool ok = f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
            (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 8000 &&
            f->nSamplesPerSec <= 48000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
            f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
  return ok ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

std::string FormatText(const WAVEFORMATEX* f) {
  if (!devices::DeviceContext::Reachable(f, sizeof(WAVEFORMAT), 0, sizeof(WAVEFORMAT))) return "(no format)";
  char text[96];
  std::snprintf(text, sizeof text, "%s %uch %uHz %ubit", f->wFormatTag == WAVE_FORMAT_PCM ? "PCM" : "tag?",
                f->nChannels, f->nSamplesPerSec, f->wBitsPerSample);
  return text;
}

const char* ResultName(MMRESULT r) {
  switch (r) {
    case MMSYSERR_NOERROR: return "MMSYSERR_NOERROR";
    case MMSYSERR_ERROR: return "MMSYSERR_ERROR";
    case MMSYSERR_BADDEVICEID: return "MMSYSERR_BADDEVICEID";
    case MMSYSERR_NOTENABLED: return "MMSYSERR_NOTENABLED";
    case MMSYSERR_ALLOCATED: return "MMSYSERR_ALLOCATED";
    case MMSYSERR_INVALHANDLE: return "MMSYSERR_INVALHANDLE";
    case MMSYSERR_NODRIVER: return "MMSYSERR_NODRIVER";
    case MMSYSERR_NOMEM: return "MMSYSERR_NOMEM";
    case MMSYSERR_NOTSUPPORTED: return "MMSYSERR_NOTSUPPORTED";
    case MMSYSERR_INVALFLAG: return "MMSYSERR_INVALFLAG";
    case MMSYSERR_INVALPARAM: return "MMSYSERR_INVALPARAM";
    case WAVERR_BADFORMAT: return "WAVERR_BADFORMAT";
    case WAVERR_STILLPLAYING: return "WAVERR_STILLPLAYING";
    case WAVERR_UNPREPARED: return "WAVERR_UNPREPARED";
    case WAVERR_SYNC: return "WAVERR_SYNC";
    default: return "MMSYSERR_?";
  }
}

MMRESULT CheckHeader(const WAVEHDR* h, UINT size) {
  if (size < sizeof(WAVEHDR) || !devices::DeviceContext::Reachable(h, size, 0, sizeof(WAVEHDR)))
    return MMSYSERR_INVALPARAM;
  if (h->dwBufferLength > 0 && !devices::DeviceContext::Reachable(h->lpData, h->dwBufferLength, 0, h->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT FillTime(const WAVEFORMATEX& f, uint64_t bytes, MMTIME* time, UINT size) {
  if (size < sizeof(MMTIME) || !devices::DeviceContext::Reachable(time, size, 0, sizeof(MMTIME)))
    return MMSYSERR_INVALPARAM;
  auto low = [](uint64_t v) { return static_cast<DWORD>(v); };  // the count wraps at 32 bits, as on the device
  switch (time->wType) {
    case TIME_SAMPLES: time->u.sample = low(bytes / f.nBlockAlign); break;
    case TIME_MS: time->u.ms = low(bytes * 1000 / f.nAvgBytesPerSec); break;
    default:
      time->wType = TIME_BYTES;
      time->u.cb = low(bytes);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT PickDevice(UINT id, UINT count, UINT* device) {
  if (id == WAVE_MAPPER) {
    if (count == 0) return MMSYSERR_NODRIVER;
    *device = 0;
    return MMSYSERR_NOERROR;
  }
  if (id >= count) return MMSYSERR_BADDEVICEID;
  *device = id;
  return MMSYSERR_NOERROR;
}

}  // namespace audio
