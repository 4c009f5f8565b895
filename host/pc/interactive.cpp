/*
 * Runs the PC in a terminal until something ends the session. RunInteractive opens the terminal,
 * starts the signal watch, enters raw mode and hands over to Session, whose loop alternates
 * between running virtual time and waiting in poll(). Bytes from the terminal go through the
 * parser; replies then go to the keyboard negotiation and keys to the hotkey filter, whose scan
 * codes are queued at the PC's keyboard. Handlers end the loop by setting done_, and the terminal
 * is put back before a status is returned or a machine fault reported.
 */
#include "host/pc/interactive.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <optional>

#include "host/pc/boot_command.h"
#include "host/pc/displayed_page.h"
#include "host/pc/exit_status.h"
#include "host/pc/hotkey.h"
#include "host/pc/keyboard_negotiation.h"
#include "host/pc/pacer.h"
#include "host/pc/signal_watch.h"
#include "host/pc/terminal_codes.h"
#include "host/pc/terminal_frame.h"
#include "host/pc/terminal_input.h"
#include "host/pc/tty.h"
#include "pc/dos/dos.h"
#include "pc/driver.h"
#include "pc/fault.h"

namespace pc::host {

namespace {

using WallClock = Pacer::WallClock;

// A lone ESC is the Esc key once this long has passed without the rest of a sequence.
constexpr auto kEscapeTimeout = std::chrono::milliseconds(25);
// The speaker mark stays up at least this long, so a click is seen too.
constexpr auto kSoundMarkTime = std::chrono::milliseconds(300);
// SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143.
constexpr int kSignalExitBase = 128;
// Where no status shows, the note with the quit key stands this long at start, then dims
// for a while and goes.
constexpr auto kStartNoteTime = std::chrono::seconds(4);
constexpr auto kStartNoteFadeTime = std::chrono::seconds(2);
// The keys asked for with Ctrl-] and a key that is none of them stay listed this long.
constexpr auto kKeysShownTime = std::chrono::seconds(5);

class Session {
 public:
  // The machine configuration is moved out of `setup`, but the adapter name and drives are read
  // through setup_ at each draw, so `setup`, the terminal and the signal watch must outlive the
  // session.
  Session(InteractiveSetup& setup, Tty& tty, SignalWatch& signals)
      : setup_(setup),
        tty_(tty),
        signals_(signals),
        driver_(std::move(setup.machine)),
        frame_(tty.Size(), setup.colours) {
    if (!setup.boot_command.empty()) boot_keys_ = BootCommandKeys(setup.boot_command);
  }

  // Runs until the quit key, a signal or a hang-up; a machine fault is thrown.
  int Run() {
    driver_.PowerOn();
    started_ = WallClock::now();
    Pacer pacer(driver_.now(), WallClock::now());
    boot_deadline_ = driver_.now() + kBootPromptLimit;
    while (!done_) {
      const PitTicks target = pacer.Target(driver_.now(), WallClock::now(), input_since_run_);
      // Cleared as soon as the pacer has read it; keys queued later in this turn set it again for
      // the next one.
      input_since_run_ = false;
      // One turn runs for at most Pacer::kMaxRun, so drawing, keys and signals still get their
      // turn when the virtual clock is far behind.
      if (target > driver_.now()) driver_.RunFor(std::min(target - driver_.now(), Pacer::kMaxRun));
      FollowSpeaker();
      TypeBootCommandWhenReady();
      if (Draw()) pacer.NoteActivity(WallClock::now());
      Wait(pacer.SleepFor(driver_.now(), WallClock::now()));
    }
    return status_;
  }

 private:
  // speaker_seen_ keeps its place in the log between turns, so an entry rings the bell or raises
  // the mark once.
  void FollowSpeaker() {
    const auto& log = driver_.machine().speaker().log();
    const auto now = WallClock::now();
    for (; speaker_seen_ < log.size(); ++speaker_seen_) {
      if (log[speaker_seen_].kind == SoundKind::kBeep) tty_.Write(term::kBell);
      sound_until_ = now + kSoundMarkTime;
    }
    // While a sound lasts, the end of the mark moves along with the clock, even if the log gains
    // no entry.
    if (driver_.machine().speaker().sounding()) sound_until_ = now + kSoundMarkTime;
  }

  // The command is typed once: boot_keys_ is emptied after typing, and also when the deadline in
  // virtual time passes, so a prompt that shows up much later gets no surprise input.
  void TypeBootCommandWhenReady() {
    if (!boot_keys_) return;
    if (PromptShown(driver_.Screen())) {
      driver_.Type(*boot_keys_);
      input_since_run_ = true;
      boot_keys_.reset();
    } else if (driver_.now() > boot_deadline_) {
      boot_keys_.reset();
    }
  }

  // Whether anything was written.
  bool Draw() {
    const DisplayedScreen screen = driver_.Screen();
    StatusInfo status;
    status.adapter = setup_.adapter_name;
    status.bios_mode = screen.bios_mode;
    status.drives = setup_.drives;
    status.sounding = WallClock::now() < sound_until_;
    status.rows = screen.rows;
    status.page = DisplayedPage(driver_.machine());
    status.prefix_armed = hotkeys_.armed();
    const auto now = WallClock::now();
    status.keys_asked = now < keys_shown_until_;
    status.start_note = now < started_ + kStartNoteTime                        ? Fade::kFull
                        : now < started_ + kStartNoteTime + kStartNoteFadeTime ? Fade::kDim
                                                                               : Fade::kGone;
    status.keyboard = std::string(negotiation_.Name());
    status.halted = driver_.machine().cpu().halted();
    if (const std::vector<std::string> notes = driver_.machine().notes().all(); !notes.empty()) {
      status.note = notes.back();
    }
    // Only a graphics mode pays for reading its picture.
    std::optional<DisplayedPicture> picture;
    if (!screen.text_mode) picture = driver_.Picture();
    const std::string out = frame_.Draw(screen, status, picture ? &*picture : nullptr);
    // A failed write ends the session as a hang-up does, leaving status_ at kOk.
    if (!out.empty() && !tty_.Write(out)) done_ = true;
    return !out.empty();
  }

  void Wait(std::chrono::milliseconds sleep) {
    if (parser_.pending()) {
      // Rounded up, since 0.4 ms cut to 0 would have poll() return at once, over and over, until
      // the deadline. The floor of zero matters too: a negative timeout makes poll() wait without
      // limit.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(escape_deadline_ - WallClock::now());
      sleep = std::max(std::chrono::milliseconds(0), std::min(sleep, left));
    }
    std::array<pollfd, 2> fds{{{tty_.fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(sleep.count()));
    // Signals are handled first, so a signal that ends the session leaves pending terminal input
    // unread.
    if (ready > 0 && fds[1].revents) HandleSignals();
    if (ready > 0 && fds[0].revents && !done_) {
      bool closed = false;
      const std::string bytes = tty_.ReadAvailable(closed);
      if (closed) {
        done_ = true;
        return;
      }
      const bool was_pending = parser_.pending();
      HandleEvents(parser_.Feed(bytes));
      // The deadline is set when the parser goes from idle to pending; further bytes of an
      // unfinished sequence do not push it back.
      if (parser_.pending() && !was_pending) escape_deadline_ = WallClock::now() + kEscapeTimeout;
    }
    // Checked after a timeout as well as after input, because a lone ESC is followed by no byte
    // that would bring it out of the parser.
    if (parser_.pending() && WallClock::now() >= escape_deadline_) HandleEvents(parser_.Flush());
  }

  // A window size change only resizes the frame, and the next Draw uses the new size. Other
  // signals end the loop.
  void HandleSignals() {
    for (int sig : signals_.Take()) {
      if (sig == SIGWINCH) {
        frame_.Resize(tty_.Size());
      } else {
        done_ = true;
        status_ = kSignalExitBase + sig;
      }
    }
  }

  void HandleEvents(const std::vector<TerminalEvent>& events) {
    for (const TerminalEvent& event : events) {
      const auto* key = std::get_if<HostKey>(&event);
      if (!key) {
        const std::string answer = negotiation_.OnReply(event);
        if (!answer.empty()) tty_.Write(answer);
        continue;
      }
      const HotkeyOutcome outcome = hotkeys_.Process(*key);
      // Events after the quit key in the same batch are dropped.
      if (outcome.quit) {
        done_ = true;
        return;
      }
      if (outcome.keys_asked) keys_shown_until_ = WallClock::now() + kKeysShownTime;
      // The prefix alone, or a key the PC cannot type, yields no codes and so does not count as
      // input for the pacer.
      if (outcome.codes.empty()) continue;
      // Between runs the host may queue bytes at the keyboard directly.
      for (uint8_t code : outcome.codes) driver_.machine().keyboard().Enqueue(code);
      driver_.machine().Reschedule();
      input_since_run_ = true;
    }
  }

  InteractiveSetup& setup_;
  Tty& tty_;
  SignalWatch& signals_;
  Driver driver_;
  TerminalFrame frame_;
  TerminalInputParser parser_;
  HotkeyFilter hotkeys_;
  KeyboardNegotiation negotiation_;
  bool done_ = false;
  int status_ = exit_status::kOk;
  bool input_since_run_ = false;
  size_t speaker_seen_ = 0;
  WallClock::time_point sound_until_{};
  WallClock::time_point escape_deadline_{};
  WallClock::time_point started_{};
  WallClock::time_point keys_shown_until_{};
  std::optional<std::string> boot_keys_;
  PitTicks boot_deadline_ = 0;
};

}  // namespace

int RunInteractive(InteractiveSetup setup, std::ostream& err) {
  std::string error;
  auto tty = Tty::Open(error, setup.tty_path.c_str());
  if (!tty) {
    err << "pc: " << error << " (use --headless --script FILE to run without a terminal)\n";
    return exit_status::kUsage;
  }
  SignalWatch signals;
  // The terminal is left out of raw mode when the signal watch failed, so this early return has no
  // mode to put back.
  if (!signals.ok() || !tty->EnterRawMode(error)) {
    err << "pc: " << (error.empty() ? std::string("cannot watch for signals") : error) << '\n';
    return exit_status::kUsage;
  }
  const std::string restore = term::RestoreSequence();
  // Registered before the start sequence is written, so the emergency restore is in place by the
  // time the screen changes.
  SignalWatch::PrepareEmergencyRestore(tty->fd(), tty->saved_mode(), restore);
  // Used on each way out below. The emergency restore is withdrawn first, then the screen sequence
  // is undone, then the terminal mode.
  auto put_back = [&] {
    SignalWatch::ClearEmergencyRestore();
    tty->Write(restore);
    tty->RestoreMode();
  };
  tty->Write(term::StartSequence());
  try {
    Session session(setup, *tty, signals);
    const int status = session.Run();
    put_back();
    return status;
  } catch (const MachineFault& fault) {
    // The terminal comes back before the report is printed; on the alternate screen the message
    // would vanish with it.
    put_back();
    err << "pc: " << fault.what() << '\n';
    return exit_status::kMachineFault;
  } catch (...) {
    put_back();
    throw;
  }
}

}  // namespace pc::host
