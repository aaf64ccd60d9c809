// Peak resident memory of one print job, each job in a process of its own (getrusage of that
// process), for lists of 10^4 and 10^6 lines of a camshaft list (box lines, code page 437 text,
// pages of 66 lines, UTF-8 for the printer). The ways of printing:
// - channel, command: the printer channel with a print command (cat, its output thrown away);
// - channel, lpt1.txt: the printer channel without a command (lpt1.txt in a scratch folder);
// - held: the whole job laid out and encoded in memory at its end, then piped to cat, as the
//   channel did before it spooled.
// Runs are interleaved; medians are printed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/printer.h"

namespace {

enum class Mode { kChannelCommand, kChannelFile, kHeld };
const char* Name(Mode m) {
  return m == Mode::kChannelCommand ? "channel, command"
         : m == Mode::kChannelFile  ? "channel, lpt1.txt"
                                    : "held";
}

// One line of the list as a program writes it: about 70 bytes of code page 437.
std::string Line(long i) {
  char buf[96];
  std::snprintf(buf, sizeof buf,
                "\xB3 %09ld \xB3 GRIND %06ld \xB3 %3ld.%02ld\xF8 \xB3 %5.3f \xB3 %-14s\xB3\n", i,
                i % 997, 200 + i % 90, i % 100, 0.25 + (i % 300) / 1000.0, "STOCK");
  return buf;
}

const std::vector<std::string> kHeading = {
    "Camshaft list",
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"};

// Runs one job in this process; false when it was not delivered.
bool Job(Mode mode, long lines) {
  if (mode == Mode::kHeld) {
    hv::PageLayout layout(hv::kDefaultPageLength);
    layout.NewList(kHeading);
    for (long i = 0; i < lines; ++i) layout.Write(Line(i));
    const std::string bytes = hv::EncodeForPrinter(layout.Finish(), hv::PrinterEncoding::kUtf8);
    std::FILE* cat = ::popen("cat > /dev/null", "w");
    if (cat == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), cat) == bytes.size();
    return ::pclose(cat) == 0 && ok;
  }
  hv::PrinterSettings settings;
  if (mode == Mode::kChannelCommand) settings.command = {"cat"};
  std::string error;
  auto sink = hv::SystemPrinter(settings)(error);
  if (!sink) return false;
  sink->NewList(kHeading);
  for (long i = 0; i < lines; ++i) sink->Write(Line(i));
  std::string notice;
  const bool ok = sink->Close(notice);
  if (!ok) std::fprintf(stderr, "%s\n", notice.c_str());
  return ok;
}

struct Figure {
  long peak_kib;
  double seconds;
};

// The job in a child process: its peak resident size and its time.
Figure Measure(Mode mode, long lines, const std::filesystem::path& scratch) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::chdir(scratch.c_str()) != 0) ::_exit(3);
    const bool ok = Job(mode, lines);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long peak = ok ? usage.ru_maxrss : -1;
    if (::write(fds[1], &peak, sizeof peak) != sizeof peak) ::_exit(4);
    ::_exit(0);
  }
  ::close(fds[1]);
  long peak = -1;
  if (::read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(scratch / hv::kPrinterFile);
  return {peak, seconds};
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
      return 2;
    }
  }
  char templ[] = "/tmp/hv-print-bench-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return 2;
  const std::filesystem::path scratch = templ;
  const long sizes[] = {0, 10'000, 1'000'000};
  const Mode modes[] = {Mode::kHeld, Mode::kChannelCommand, Mode::kChannelFile};
  std::vector<Figure> figures[3][3];
  for (int r = 0; r < runs; ++r) {
    for (int s = 0; s < 3; ++s) {
      for (int m = 0; m < 3; ++m) figures[s][m].push_back(Measure(modes[m], sizes[s], scratch));
    }
  }
  std::filesystem::remove_all(scratch);
  std::printf("Peak resident size of one print job (medians of %d interleaved runs)\n\n", runs);
  std::printf("| list lines | job bytes (UTF-8) |");
  for (Mode m : modes) std::printf(" %s |", Name(m));
  std::printf(" held / channel |\n|---|---|---|---|---|---|\n");
  for (int s = 0; s < 3; ++s) {
    std::size_t bytes = 0;
    for (long i = 0; i < sizes[s]; ++i) bytes += hv::Cp437ToUtf8(Line(i)).size();
    std::printf("| %ld | %.1f MB |", sizes[s], bytes / 1e6);
    long peak[3];
    for (int m = 0; m < 3; ++m) {
      std::vector<long> kib;
      std::vector<double> sec;
      for (const Figure& f : figures[s][m]) {
        kib.push_back(f.peak_kib);
        sec.push_back(f.seconds);
      }
      peak[m] = Median(kib);
      std::printf(" %.1f MiB, %.0f ms |", peak[m] / 1024.0, Median(sec) * 1000);
    }
    std::printf(" %.2f |\n", static_cast<double>(peak[0]) / static_cast<double>(peak[1]));
  }
  return 0;
}
