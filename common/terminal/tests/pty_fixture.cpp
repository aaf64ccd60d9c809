#include "pty_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>

namespace hv::testing {

std::string SeenScreen::RowText(int row) const {
  std::string out;
  for (int c = 0; c < 80; ++c) {
    for (char32_t ch : cells[static_cast<std::size_t>((row - 1) * 80 + c)].text) {
      if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
      } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      }
    }
  }
  return out;
}

PtyScreen::PtyScreen() {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    master_ = -1;
    return;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  in_ = ::fdopen(::dup(slave_), "r");
  out_ = ::fdopen(::dup(slave_), "w");
  vt_ = vterm_new(25, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<PtyScreen*>(user)->cursor_visible_ = val->boolean != 0;
      }
      return 1;
    };
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
  reader_ = std::thread([this] { ReadLoop(); });
}

PtyScreen::~PtyScreen() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
  if (in_) std::fclose(in_);    // NOLINT(cppcoreguidelines-owning-memory): opened by fdopen
  if (out_) std::fclose(out_);  // NOLINT(cppcoreguidelines-owning-memory): opened by fdopen
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
}

void PtyScreen::ReadLoop() {
  char buf[8192];
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) return;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      std::lock_guard<std::mutex> lock(mu_);
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }
}

void PtyScreen::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

bool PtyScreen::Sync() {
  // A private sequence that the emulator ignores marks the end of what has been written so far.
  std::string mark = "\x1b]7770;hv-mark-" + std::to_string(++marks_) + "\x07";
  std::fflush(out_);
  if (::write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string chunk;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto at = pending_.find(mark);
      if (at != std::string::npos) {
        chunk = pending_.substr(0, at);
        pending_.erase(0, at + mark.size());
        found = true;
      }
    }
    if (found) {
      vterm_input_write(vt_, chunk.data(), chunk.size());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

SeenScreen PtyScreen::Snapshot() const {
  SeenScreen s;
  s.cells.reserve(25 * 80);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      SeenCell seen;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        seen.text.push_back(static_cast<char32_t>(cell.chars[i]));
      }
      if (seen.text.empty()) seen.text.push_back(U' ');
      seen.bold = cell.attrs.bold != 0;
      seen.blink = cell.attrs.blink != 0;
      seen.reverse = cell.attrs.reverse != 0;
      seen.fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? -1 : cell.fg.indexed.idx;
      seen.bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? -1 : cell.bg.indexed.idx;
      s.cells.push_back(seen);
    }
  }
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  s.cursor_row = pos.row + 1;
  s.cursor_col = pos.col + 1;
  s.cursor_visible = cursor_visible_;
  return s;
}

}  // namespace hv::testing
