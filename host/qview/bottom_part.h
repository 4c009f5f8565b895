// The bottom part of a picture, drawn and deflated on a thread of its own while the
// calling thread does the top part; the two parts of the stream are then joined.
//
// The cut is made when the thread has started: half of what the top part has not yet
// taken, so that a thread that is slow to start gets less (and none, if the top part is
// done by then). The top part takes its units (text rows, or lines) one at a time, each
// by an atomic step that the thread's claim of the cut can beat; what is claimed by one
// side is never drawn by the other.
//
// The bottom part's deflater is given the lines just above the cut as history, as the
// decoder's window holds them: its first lines match those above as in a picture made
// whole, so a cut costs a block's header and an empty block wherever it falls.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <vector>

#include "host/qview/line_deflater.h"

namespace pc::qview {

class BottomPart {
 public:
  // Writes line y of the picture, line_bytes long, at out.
  using LineWriter = std::function<void(int y, uint8_t* out)>;

  struct Job {
    // The bottom part's own, for its thread alone: valid until Wait or Abandon returns.
    const LineWriter* lines = nullptr;
    size_t line_bytes = 0;
    int height = 0;  // lines
    int unit = 1;    // the cut falls on a multiple of this many lines
    std::span<const size_t> distances;
    int cut = 0;  // a line to cut at (a multiple of unit), or 0 to choose one
  };

  BottomPart() = default;
  ~BottomPart();  // waits for the last thread to end
  BottomPart(const BottomPart&) = delete;
  BottomPart& operator=(const BottomPart&) = delete;

  // Starts a thread for the job's bottom part, on a processor other than this thread's
  // when there is one (a new thread is otherwise often queued behind its creator); false
  // when no thread can be started. The thread before is waited for first.
  bool Start(const Job& job);
  // Whether the top part takes unit u (asked for each unit in order from 0, and once more
  // for the number of units when it has all): false when the bottom part begins at u.
  bool TopTakes(int unit);
  // The first line of the bottom part, once TopTakes has said no: the picture's height
  // when there is none.
  int CutLine() const;
  // For a bottom part: waits for it and returns its part of the stream; rethrows what it
  // threw.
  std::span<const uint8_t> Wait();
  // The Adler-32 of the bottom part's lines, after Wait.
  uint32_t Adler() const { return deflater_.Adler(); }
  // Without a result, as the top part unwinds: no cut is made any more, and a bottom part
  // already begun is waited for.
  void Abandon() noexcept;

 private:
  static void* Run(void* self);
  void DrawAndDeflate();
  void WaitDone() noexcept;
  int Units() const { return (job_.height + job_.unit - 1) / job_.unit; }

  Job job_;
  std::array<size_t, LineDeflater::kMaxDistances> distances_{};
  pthread_t thread_{};
  bool running_ = false;  // a thread started and not yet joined
  // The units the top part has taken, or the cut as -(unit + 1) once it is made.
  std::atomic<int> claim_{0};
  std::atomic<bool> done_{false};
  int cut_unit_ = -1;  // the top part's copy of the cut, once it has seen it
  std::exception_ptr error_;
  LineDeflater deflater_;
  std::vector<uint8_t> out_;
};

}  // namespace pc::qview
