/*
 * Runs the machine and its host as two threads that pass a turn flag under one mutex. A run sets a
 * pause point, gives the machine the turn and sleeps; the pause callback, on the machine thread,
 * gives it back. A fault ends the machine thread and is rethrown to the host.
 */
#include "pc/driver.h"

#include "pc/fault.h"

namespace pc {

Driver::Driver(MachineConfig config, FirmwareMaker make_firmware)
    : machine_(std::move(config), make_firmware) {}

Driver::~Driver() {
  PowerOffNow();
}

// The reset runs on the caller's thread before the machine thread exists. Since the started flag
// is never cleared, a call after power-off does nothing.
void Driver::PowerOn() {
  if (started_) return;
  machine_.PowerOnReset();
  started_ = true;
  thread_ = std::thread([this] { ThreadMain(); });
}

void Driver::ThreadMain() {
  {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return machine_turn_; });
  }
  std::exception_ptr fault;
  try {
    // Powering off before the first run also hands over the turn, so Boot is skipped then.
    if (!power_off_) machine_.Boot();
  } catch (const PowerOff&) {
  } catch (...) {
    fault = std::current_exception();
  }
  // The fault, the finished flag and the turn change under one lock, so a host woken by the turn
  // sees all three.
  std::lock_guard lock(mutex_);
  fault_ = fault;
  finished_ = true;
  machine_turn_ = false;
  cv_.notify_all();
}

// Each side notifies with the mutex released, so that the woken thread does not wake only
// to block on it again: a hand-off costs one wake-up each way.
void Driver::HandToHost() {
  std::unique_lock lock(mutex_);
  machine_turn_ = false;
  lock.unlock();
  cv_.notify_all();
  lock.lock();
  cv_.wait(lock, [this] { return machine_turn_; });
  // Unwinds from inside the pause callback through Boot to ThreadMain, which ends the thread.
  if (power_off_) throw PowerOff();
}

void Driver::RunMachine() {
  if (!started_) PowerOn();
  if (finished_) {
    if (fault_) std::rethrow_exception(fault_);
    throw MachineFault("machine fault: the machine is switched off");
  }
  std::unique_lock lock(mutex_);
  machine_turn_ = true;
  lock.unlock();
  cv_.notify_all();
  lock.lock();
  cv_.wait(lock, [this] { return !machine_turn_; });
  if (finished_ && fault_) std::rethrow_exception(fault_);
}

void Driver::RunFor(PitTicks duration) {
  machine_.SetPausePoint(machine_.now() + duration, [this] { HandToHost(); });
  RunMachine();
}

bool Driver::RunUntil(const std::function<bool(Machine&)>& condition, PitTicks limit,
                      PitTicks check_every) {
  if (started_ && !finished_ && condition(machine_)) return true;
  const PitTicks deadline = machine_.now() + limit;
  bool held = false;
  std::function<void()> check;
  // Checks again at each pause point without waking the host, and hands over once the condition
  // holds or the deadline comes. From time 0, a limit of 1200 with steps of 500 checks at 500,
  // 1000 and 1200.
  check = [&] {
    held = condition(machine_);
    if (held || machine_.now() >= deadline) {
      HandToHost();
      return;
    }
    machine_.SetPausePoint(std::min(machine_.now() + check_every, deadline), check);
  };
  machine_.SetPausePoint(std::min(machine_.now() + check_every, deadline), check);
  RunMachine();
  machine_.ClearPausePoint();
  return held;
}

void Driver::PowerOffNow() {
  if (!started_) return;
  {
    std::unique_lock lock(mutex_);
    if (!finished_) {
      // Both flags are needed: the turn ends the thread's wait, and the power-off flag tells it to
      // stop instead of carrying on.
      power_off_ = true;
      machine_turn_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return finished_; });
    }
  }
  if (thread_.joinable()) thread_.join();
}

void Driver::QueueCodes(const std::vector<uint8_t>& codes) {
  for (uint8_t c : codes) machine_.keyboard().Enqueue(c);
  machine_.Reschedule();
}

void Driver::Press(KeyCode key) {
  QueueCodes(MakeCodes(key));
}

void Driver::Release(KeyCode key) {
  QueueCodes(BreakCodes(key));
}

bool Driver::Tap(std::string_view chord) {
  const auto parsed = ParseKeyChord(chord);
  if (!parsed) return false;
  QueueCodes(ChordCodes(*parsed));
  return true;
}

void Driver::Type(std::string_view text) {
  for (char c : text) QueueCodes(CodesForCharacter(static_cast<uint8_t>(c)));
}

bool Driver::RunUntilKeysDelivered(PitTicks limit) {
  return RunUntil([](Machine& m) { return m.keyboard().idle(); }, limit);
}

std::vector<SpeakerEvent> Driver::TakeSpeakerEvents() {
  auto events = machine_.speaker().EventsSince(speaker_read_);
  // A sound still going on is held back until it has stopped.
  if (!events.empty() && !events.back().stop) events.pop_back();
  // Counted after the unfinished sound is dropped, so a later call reads that sound again.
  speaker_read_ += events.size();
  return events;
}

}  // namespace pc
