// signal_stress: every program of the suite in a pseudo-terminal, hit with the signals a hostile
// user sends (Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S, SIGTSTP, SIGCONT, SIGSTOP, SIGHUP, SIGTERM, SIGWINCH)
// at random moments of its start, while it waits for a key, at its exit and at each of its
// hand-overs (by exec to the next program, or a called child). After every round it checks that
// nothing crashed (no fatal signal, no sanitizer report), that nothing is left running in the
// terminal's session, that a program still running ends on SIGTERM, and that the terminal's modes
// are those the terminal had before the round (the fields `stty -g` prints).
//
// Run it on a sanitizer build (see README): build-asan/bench/signals/signal_stress [--rounds N]
// [--jobs N] [--programs a,b,...] [--seed N] [--under-shell]. It prints one line per program and a
// total, and exits with 1 when any round failed. With --under-shell each round's program is a job
// of `dash -c 'set -m; ...'`, so that stops really stop it and a stopped job is ended by the kernel
// (SIGHUP) once the shell has exited; without it the program leads its own session, where the
// kernel discards stops and the program takes its terminal back at once.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"

namespace fs = std::filesystem;
using hv::e2e::Millis;
using hv::e2e::PtySession;
using hv::e2e::SessionOptions;
using Clock = std::chrono::steady_clock;

namespace {

struct Step {
  std::string type;
  std::string wait;  // text to wait for on the screen after typing; empty: none
};

struct Scenario {
  std::string phase;         // start, running, exit, handover, call
  std::string ready;         // text that shows the program is up (not used by "start")
  std::vector<Step> before;  // steps to the moment of the trigger
  std::string trigger;       // typed just before the signals
};

struct Program {
  std::string name;
  bool needs_cam = false;
  std::vector<Scenario> scenarios;  // "start" is always added
};

constexpr const char* kShell = "/bin/dash";

const std::vector<Step> kPistposToTheEnd = {
    {"ANN\r", "Engine = "},
    {"SMALL BLOCK 350\r", "Camshaft ID = "},
    {"CAM 268H\r", "Engine stroke (inches) ="},
    {"3.48\r6000\r5.7\r", "Rod length to stroke ratio"},
    {"30\r60\r70\r40\r", "ENTER NEW DEGREES?"},
    {"\r", "DO ANOTHER CAMSHAFT?"},
};

std::vector<Program> Programs() {
  const std::string menu = "MASTER MENU", eng = "SCREEN # 1 of 2";
  return {
      {"haldravek",
       false,
       {{"running", menu, {}, ""},
        {"exit", menu, {}, "8\r"},
        {"handover", menu, {}, "1\r"},
        {"call", menu, {}, "3\r"}}},
      {"engcalc",
       false,
       {{"running", eng, {}, ""},
        {"handover", eng, {{"5\r", "ENTER RPM"}}, "\x1b"},
        {"call", eng, {{"15\r", "SCREEN # 2"}}, "18\r"}}},
      {"sprgdes",
       false,
       {{"running", "VALVE SPRING DESIGN", {}, ""},
        {"running", "VALVE SPRING DESIGN", {{"\r", "Inside diameter or Outside"}}, ""}}},
      {"camreg",
       true,
       {{"running", "Is printer available", {}, ""},
        {"exit", "Is printer available", {{"\r", "Quit"}}, "7\r"}}},
      {"comprat",
       false,
       {{"running", "ENTER OPTION:", {}, ""},
        {"exit", "ENTER OPTION:", {}, "4\r"},
        {"handover", "ENTER OPTION:", {{"2\r", "ENTER THE BORE"}}, "\x1b"}}},
      {"airdata",
       false,
       {{"running", "SELECT NUMBER", {}, ""}, {"handover", "SELECT NUMBER", {}, "7\r"}}},
      {"testcell",
       false,
       {{"running", "ENTER OPTION", {}, ""}, {"handover", "ENTER OPTION", {}, "6\r"}}},
      {"pistpos",
       false,
       {{"running", "CAMSHAFT TIMING UTILITY", {}, ""},
        {"handover", "CAMSHAFT TIMING UTILITY", kPistposToTheEnd, "\r"}}},
      {"gohome", false, {}},
  };
}

enum Kind {
  kCtrlC,
  kCtrlBackslash,
  kCtrlZ,
  kTstp,
  kCont,
  kHup,
  kTerm,
  kWinch,
  kStopCont,
  kCtrlS,
  kKinds
};
const char* kKindNames[kKinds] = {"Ctrl-C", "Ctrl-\\", "Ctrl-Z",   "SIGTSTP",         "SIGCONT",
                                  "SIGHUP", "SIGTERM", "SIGWINCH", "SIGSTOP+SIGCONT", "Ctrl-S"};

struct Tally {
  int rounds = 0, crashes = 0, hung = 0, left_behind = 0, modes_changed = 0, setup_failed = 0;
  int ended_by_round = 0, survived = 0;
  std::vector<double> round_ms;
  std::vector<std::string> notes;  // the first few failures, described
};

bool IsCrash(const hv::e2e::ExitStatus& st) {
  if (st.exited) return st.code == 86 || st.code == 87;  // the sanitizers' exit codes (set below)
  return st.code == SIGSEGV || st.code == SIGABRT || st.code == SIGBUS || st.code == SIGILL ||
         st.code == SIGFPE || st.code == SIGSYS;
}

// Processes still alive in the session the round's terminal made (not zombies).
std::vector<pid_t> InSession(pid_t session) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0, pgrp = 0, sid = 0;
    rest >> state >> ppid >> pgrp >> sid;
    if (sid == session && state != 'Z' && state != 'X') out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

std::string CamFolder(const std::string& bin) {
  std::string dir =
      (fs::temp_directory_path() / ("hv-stress-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  SessionOptions init;
  init.cwd = dir;
  init.args = {"--init"};
  auto made = hv::e2e::RunWithPipes(bin + "/camreg", init, "", Millis{20000});
  if (!made.status || !made.status->exited || made.status->code != 0) {
    std::fprintf(stderr, "camreg --init failed: %s\n", made.err.c_str());
  }
  return dir;
}

void Sleep(std::mt19937& rng, int max_us) {
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, max_us)(rng)));
}

// The shell's only child (the program it runs as a job), or -1 when there is none yet.
pid_t ChildOf(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                   "/children");
  pid_t pid = -1;
  in >> pid;
  return pid;
}

// Under the shell, the program's end is the shell's exit status: 128 + a signal, or its code.
hv::e2e::ExitStatus ProgramStatus(const hv::e2e::ExitStatus& shell, bool under_shell) {
  if (!under_shell || !shell.exited || shell.code <= 128) return shell;
  return {false, shell.code - 128};
}

Tally RunProgram(const Program& p, int rounds, unsigned seed, bool under_shell) {
  Tally t;
  std::string bin = hv::e2e::ProgramDirectory();
  std::string path = bin + "/" + p.name;
  std::string cam = p.needs_cam ? CamFolder(bin) : "";
  std::vector<Scenario> scenarios = p.scenarios;
  scenarios.insert(scenarios.begin(), Scenario{"start", "", {}, ""});
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  for (int round = 0; round < rounds; ++round) {
    const Scenario& sc =
        scenarios[static_cast<std::size_t>(pick(0, static_cast<int>(scenarios.size()) - 1))];
    SessionOptions opt;
    opt.cwd = cam;
    opt.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";
    opt.env["UBSAN_OPTIONS"] = "exitcode=87:print_stacktrace=1";
    opt.env["HALDRAVEK_DATA"] = bin + "/../share/haldravek";
    auto started = Clock::now();
    // Under a shell with job control the program is a job of its own process group: a stop really
    // stops it, and when the shell has gone the kernel ends a stopped job with SIGHUP.
    // The shell continues a stopped job at once (as a user's fg would) until the job has ended.
    if (under_shell) {
      opt.args = {"-c",
                  "set -m; \"$0\"; s=$?; while jobs %% >/dev/null 2>&1; do fg %% >/dev/null; "
                  "s=$?; done; exit $s",
                  path};
    }
    PtySession s(under_shell ? kShell : path, opt);
    ++t.rounds;
    pid_t target = s.pid();
    if (under_shell) {
      s.WaitUntil([&] { return (target = ChildOf(s.pid())) > 0 || s.exit_status(); }, Millis{5000});
    }
    auto before = s.InitialSettings();
    auto note = [&](const std::string& what) {
      if (t.notes.size() < 8) {
        t.notes.push_back("round " + std::to_string(round) + " (" + sc.phase + "): " + what);
      }
    };
    if (!s.started() || !before) {
      ++t.setup_failed;
      note("no terminal: " + s.error());
      continue;
    }
    bool ready = true;
    if (sc.phase != "start") {
      ready = s.WaitForScreenContains(sc.ready, Millis{15000});
      for (const auto& step : sc.before) {
        if (!ready) break;
        s.Type(step.type);
        if (!step.wait.empty()) ready = s.WaitForScreenContains(step.wait, Millis{15000});
      }
      if (ready) s.WaitForQuiet(Millis{10}, Millis{500});
    }
    if (!ready) {
      ++t.setup_failed;
      note("did not reach its screen\n" + s.Dump());
      continue;
    }
    if (!sc.trigger.empty()) s.Type(sc.trigger);
    Sleep(rng, sc.phase == "start" ? 40000 : 25000);

    bool output_stopped = false;
    std::string sent;
    for (int n = pick(1, 3); n > 0; --n) {
      int kind = pick(0, kKinds - 1);
      sent += std::string(sent.empty() ? "" : ", ") + kKindNames[kind];
      switch (kind) {
        case kCtrlC:
          s.Type("\x03");
          break;
        case kCtrlBackslash:
          s.Type("\x1c");
          break;
        case kCtrlZ:
          s.Type("\x1a");
          break;
        case kTstp:
          ::kill(target, SIGTSTP);
          break;
        case kCont:
          ::kill(target, SIGCONT);
          break;
        case kHup:
          ::kill(target, SIGHUP);
          break;
        case kTerm:
          ::kill(target, SIGTERM);
          break;
        case kWinch:
          s.Resize(24, 80);
          s.Resize(25, 80);
          break;
        case kStopCont:
          ::kill(target, SIGSTOP);
          Sleep(rng, 2000);
          ::kill(target, SIGCONT);
          break;
        case kCtrlS:
          s.Type("\x13");
          output_stopped = true;
          break;
      }
      Sleep(rng, 2000);
    }

    // The round's signals either end the program or leave it running (a stop without a shell to
    // stop for, a continue, a resize, output stopped): then SIGTERM must end it.
    if (under_shell && output_stopped) {
      s.WaitForExit(Millis{300});
      s.Type("\x11");
    }
    auto status = s.WaitForExit(Millis{700});
    if (status) {
      ++t.ended_by_round;
    } else {
      ++t.survived;
      // Half the time output is left stopped: the program must end all the same. Not so a shell,
      // which is not ours: its output goes on.
      if (output_stopped && (under_shell || pick(0, 1) == 0)) s.Type("\x11");
      ::kill(target, SIGTERM);
      status = s.WaitForExit(Millis{8000});
      if (!status) {
        ++t.hung;
        note("did not end on SIGTERM after " + sent + "\n" + s.Dump());
      }
    }
    if (status) status = ProgramStatus(*status, under_shell);
    if (status && IsCrash(*status)) {
      ++t.crashes;
      note("crashed (" + hv::e2e::Describe(*status) + ") after " + sent + "\n" + s.Dump());
    } else if (s.output().find("Sanitizer") != std::string::npos ||
               s.output().find("runtime error:") != std::string::npos) {
      ++t.crashes;
      note("sanitizer report after " + sent + "\n" + s.Dump());
    }
    // What the session still runs once its first program is gone (a called child, say).
    std::vector<pid_t> left;
    for (int i = 0; i < 50; ++i) {
      left = InSession(s.pid());
      if (left.empty()) break;
      std::this_thread::sleep_for(Millis{20});
    }
    if (!left.empty()) {
      ++t.left_behind;
      note(std::to_string(left.size()) + " process(es) left after " + sent);
      for (pid_t pid : left) ::kill(pid, SIGKILL);
    }
    auto after = s.TerminalSettings();
    if (!after || !hv::e2e::SameSettings(*before, *after)) {
      ++t.modes_changed;
      note("modes changed after " + sent + ": " +
           (after ? hv::e2e::DescribeSettings(*after) : std::string("unreadable")) + " (was " +
           hv::e2e::DescribeSettings(*before) + ")");
    }
    t.round_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  if (!cam.empty()) fs::remove_all(cam);
  return t;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Line(const std::string& name, const Tally& t) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%-10s %7d %8d %5d %12d %14d %10d %9d", name.c_str(), t.rounds,
                t.crashes, t.hung, t.left_behind, t.modes_changed, t.ended_by_round, t.survived);
  std::string out = buf;
  if (!t.round_ms.empty()) {
    std::snprintf(buf, sizeof buf, " %13.0f", Median(t.round_ms));
    out += buf;
  }
  return out;
}

// A worker's result travels to the parent as one line of numbers on its stdout.
void PrintRaw(const std::string& name, const Tally& t) {
  std::printf("RESULT %s %d %d %d %d %d %d %d %d %.3f\n", name.c_str(), t.rounds, t.crashes, t.hung,
              t.left_behind, t.modes_changed, t.setup_failed, t.ended_by_round, t.survived,
              Median(t.round_ms));
  for (const auto& n : t.notes) std::fprintf(stderr, "%s: %s\n", name.c_str(), n.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1000, jobs = 4;
  unsigned seed = 20261224;
  std::string only, worker;
  bool under_shell = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--rounds") {
      rounds = std::atoi(value().c_str());
    } else if (a == "--jobs") {
      jobs = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--programs") {
      only = "," + value() + ",";
    } else if (a == "--seed") {
      seed = static_cast<unsigned>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--under-shell") {
      under_shell = true;
    } else if (a == "--worker") {
      worker = value();
    } else if (a == "--help") {
      std::printf(
          "Usage: signal_stress [--rounds N] [--jobs N] [--programs a,b] [--seed N] "
          "[--under-shell]\n"
          "Signals at random moments of each program's start, wait, exit and hand-overs in a\n"
          "pseudo-terminal; the programs are those of this build (or $HV_E2E_BIN).\n");
      return 0;
    } else {
      std::fprintf(stderr, "signal_stress: unknown option '%s'\n", a.c_str());
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<Program> programs;
  for (const auto& p : Programs()) {
    if (!worker.empty() ? p.name == worker
                        : only.empty() || only.find("," + p.name + ",") != std::string::npos) {
      programs.push_back(p);
    }
  }
  if (!worker.empty()) {
    if (programs.empty()) return 2;
    unsigned s = seed;
    for (char c : worker) s = s * 31 + static_cast<unsigned char>(c);
    PrintRaw(worker, RunProgram(programs.front(), rounds, s, under_shell));
    return 0;
  }

  // One worker process per program, `jobs` at a time.
  std::printf("signal_stress: %d rounds per program, programs of %s, seed %u%s\n", rounds,
              hv::e2e::ProgramDirectory().c_str(), seed,
              under_shell ? ", each a job of a shell with job control" : "");
  std::map<std::string, Tally> results;
  std::vector<std::pair<std::string, FILE*>> running;
  std::size_t next = 0;
  auto reap = [&](std::pair<std::string, FILE*>& r) {
    char line[512];
    Tally t;
    while (std::fgets(line, sizeof line, r.second) != nullptr) {
      char name[64];
      double median = 0;
      if (std::sscanf(line, "RESULT %63s %d %d %d %d %d %d %d %d %lf", name, &t.rounds, &t.crashes,
                      &t.hung, &t.left_behind, &t.modes_changed, &t.setup_failed, &t.ended_by_round,
                      &t.survived, &median) == 10) {
        t.round_ms = {median};
      }
    }
    ::pclose(r.second);
    results[r.first] = t;
  };
  auto start = Clock::now();
  while (next < programs.size() || !running.empty()) {
    while (next < programs.size() && static_cast<int>(running.size()) < jobs) {
      std::string cmd = std::string("'") + argv[0] + "' --worker " + programs[next].name +
                        " --rounds " + std::to_string(rounds) + " --seed " + std::to_string(seed) +
                        (under_shell ? " --under-shell" : "");
      running.emplace_back(programs[next].name, ::popen(cmd.c_str(), "r"));
      ++next;
    }
    reap(running.front());
    running.erase(running.begin());
  }
  double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60.0;

  std::printf("%-10s %7s %8s %5s %12s %14s %10s %9s %13s\n", "program", "rounds", "crashes", "hung",
              "left behind", "modes changed", "ended by", "survived", "median round");
  std::printf("%-10s %7s %8s %5s %12s %14s %10s %9s %13s\n", "", "", "", "", "", "", "signals",
              "(SIGTERM)", "(ms)");
  Tally total;
  bool failed = false;
  for (const auto& p : programs) {
    const Tally& t = results[p.name];
    std::printf("%s\n", Line(p.name, t).c_str());
    total.rounds += t.rounds;
    total.crashes += t.crashes;
    total.hung += t.hung;
    total.left_behind += t.left_behind;
    total.modes_changed += t.modes_changed;
    total.setup_failed += t.setup_failed;
    total.ended_by_round += t.ended_by_round;
    total.survived += t.survived;
    if (t.rounds != rounds || t.crashes || t.hung || t.left_behind || t.modes_changed ||
        t.setup_failed) {
      failed = true;
    }
  }
  std::printf("%s\n", Line("total", total).c_str());
  std::printf("rounds that could not reach their screen: %d; wall time %.1f min\n",
              total.setup_failed, minutes);
  return failed ? 1 : 0;
}
