#include "host/qview/bottom_part.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace pc::qview {

namespace {

// With fewer units left to the top part, the bottom part takes none: a thread that starts
// so late would only wait for its last unit to be drawn.
constexpr int kMinUnitsLeft = 2;
// The top part done, the bottom part's end is waited for on the processor this long
// before the thread sleeps: a sleeping thread is woken tens of microseconds late, but a
// longer wait is one for a thread that is not running, better slept through.
constexpr std::chrono::microseconds kSpinTime{50};
constexpr int kSpinsBetweenClockReads = 64;
// A bottom part packs as the whole picture does, an eighth of its bytes reserved.
constexpr size_t kExpectedRatio = 8;
constexpr size_t kExpectedOverhead = 4096;

// The claim of a cut at unit u.
constexpr int Claimed(int unit) {
  return -(unit + 1);
}
constexpr int CutOf(int claim) {
  return -claim - 1;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

BottomPart::~BottomPart() {
  Abandon();
  if (running_) pthread_join(thread_, nullptr);
}

bool BottomPart::Start(const Job& job) {
  if (running_) {
    pthread_join(thread_, nullptr);
    running_ = false;
  }
  job_ = job;
  const size_t distance_count = std::min(job.distances.size(), distances_.size());
  std::copy_n(job.distances.begin(), distance_count, distances_.begin());
  job_.distances = std::span(distances_).first(distance_count);
  error_ = nullptr;
  cut_unit_ = -1;
  done_.store(false, std::memory_order_relaxed);
  claim_.store(job.cut > 0 ? Claimed(job.cut / job.unit) : 0, std::memory_order_relaxed);
  // Everything the thread uses made here: a thread's first allocation would set up a
  // memory arena of its own.
  out_.clear();
  out_.reserve(job.line_bytes * static_cast<size_t>(job.height) / kExpectedRatio +
               kExpectedOverhead);
  deflater_.Begin(out_, job.line_bytes, job_.distances, /*opens_stream=*/false);

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int here = sched_getcpu();
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && here >= 0 && CPU_ISSET(here, &cpus) &&
      CPU_COUNT(&cpus) > 1) {
    CPU_CLR(here, &cpus);
    pthread_attr_setaffinity_np(&attr, sizeof cpus, &cpus);
  }
  // Signals for the process are left to the threads that handle them.
  sigset_t all;
  sigfillset(&all);
  pthread_attr_setsigmask_np(&attr, &all);
  running_ = pthread_create(&thread_, &attr, Run, this) == 0;
  pthread_attr_destroy(&attr);
  return running_;
}

void* BottomPart::Run(void* self) {
  static_cast<BottomPart*>(self)->DrawAndDeflate();
  return nullptr;
}

void BottomPart::DrawAndDeflate() {
  const int units = Units();
  int claim = claim_.load();
  int cut = 0;
  for (;;) {
    if (claim < 0) {
      cut = CutOf(claim);  // given, or the top part has taken everything
      break;
    }
    const int left = units - claim;
    cut = left < kMinUnitsLeft ? units : claim + left / 2;
    if (claim_.compare_exchange_weak(claim, Claimed(cut))) break;
  }
  if (cut < units) {
    try {
      const int from = cut * job_.unit;
      const size_t reach = *std::max_element(job_.distances.begin(), job_.distances.end());
      const int kept = static_cast<int>(
          std::min((reach + job_.line_bytes - 1) / job_.line_bytes, static_cast<size_t>(from)));
      for (int y = from - kept; y < from; ++y) {
        (*job_.lines)(y, deflater_.NextLine());
        deflater_.KeepLine();
      }
      for (int y = from; y < job_.height; ++y) {
        (*job_.lines)(y, deflater_.NextLine());
        deflater_.CommitLine();
      }
      deflater_.Finish();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  done_.store(true, std::memory_order_release);
  done_.notify_one();
}

bool BottomPart::TopTakes(int unit) {
  if (cut_unit_ >= 0) return unit < cut_unit_;
  const int units = Units();
  int claim = unit;
  if (claim_.compare_exchange_strong(claim, unit < units ? unit + 1 : Claimed(units))) {
    if (unit < units) return true;
    cut_unit_ = units;
    return false;
  }
  cut_unit_ = CutOf(claim);
  return unit < cut_unit_;
}

int BottomPart::CutLine() const {
  return std::min(cut_unit_ * job_.unit, job_.height);
}

std::span<const uint8_t> BottomPart::Wait() {
  WaitDone();
  if (error_) std::rethrow_exception(error_);
  return out_;
}

void BottomPart::Abandon() noexcept {
  if (!running_) return;
  if (cut_unit_ < 0) {
    int claim = claim_.load();
    while (claim >= 0 && !claim_.compare_exchange_weak(claim, Claimed(Units()))) {
    }
    cut_unit_ = claim >= 0 ? Units() : CutOf(claim);
  }
  if (cut_unit_ < Units()) WaitDone();
}

void BottomPart::WaitDone() noexcept {
  const auto give_up = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < kSpinsBetweenClockReads; ++i) {
      if (done_.load(std::memory_order_acquire)) return;
      Pause();
    }
    if (std::chrono::steady_clock::now() > give_up) break;
  }
  while (!done_.load(std::memory_order_acquire)) done_.wait(false, std::memory_order_acquire);
}

}  // namespace pc::qview
