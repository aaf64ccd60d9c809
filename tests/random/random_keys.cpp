/*
 * Feeds a program keys drawn from a seeded generator and stops at the first bad screen, stray
 * cursor, exception or stall. RandomKeyRun builds a new harness for each start of the program,
 * while the generator state and the count of keys given carry on from one start to the next. The
 * checks sit in the terminal's read hook, so they see the screen as it stands when the program
 * asks for its next key. A second thread watches a shared read counter and ends the process when
 * it stops moving.
 */
#include "tests/random/random_keys.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/keys.h"
#include "testing/program_harness.h"

namespace hv::testing {
namespace {

std::uint64_t Next(std::uint64_t& s) {
  // splitmix64: small, seedable, the same on every machine.
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// "nan" or "inf" standing as a word of their own, in any case.
bool ShowsNonNumber(const Screen& s) {
  for (int r = 1; r <= kRows; ++r) {
    std::string row = s.RowText(r);
    for (char& c : row) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"nan", "inf"}) {
      for (auto p = row.find(word); p != std::string::npos; p = row.find(word, p + 1)) {
        // A letter on either side makes the match part of a longer word. "INFO" is lowered to
        // "info" and passes because of the "o" after it, while "-inf" is caught because a sign is
        // no letter.
        bool before = p > 0 && std::isalpha(static_cast<unsigned char>(row[p - 1]));
        bool after = p + 3 < row.size() && std::isalpha(static_cast<unsigned char>(row[p + 3]));
        if (!before && !after) return true;
      }
    }
  }
  return false;
}

}  // namespace

// One draw below 1000 picks the kind of key: 38% digits, 24% Enter, 0.5% ESC. Kinds with several
// keys draw again, so a changed limit or an added draw alters what every seed replays.
std::string RandomKey(std::uint64_t& state) {
  std::uint64_t r = Next(state) % 1000;
  if (r < 380) return std::string(1, static_cast<char>('0' + Next(state) % 10));
  if (r < 450) return std::string(1, ".-+ ,"[Next(state) % 5]);
  if (r < 620) return std::string(1, "YNyncCbBmMsSwWeErRhHfFx"[Next(state) % 23]);
  if (r < 860) return keys::Char(keys::kEnter);
  if (r < 930) return keys::Char(keys::kBackspace);
  if (r < 995) {
    static constexpr std::uint8_t kScan[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                             71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    return keys::Extended(kScan[Next(state) % sizeof kScan]);
  }
  return keys::Char(keys::kEscape);
}

RandomRunResult RandomKeyRun(const std::string& name, const std::function<void(Runtime&)>& program,
                             std::uint64_t seed, std::uint64_t keys, int hang_seconds) {
  RandomRunResult result;
  std::uint64_t state = seed;
  std::atomic<std::uint64_t> reads{0};
  std::atomic<bool> done{false};
  // Wakes every 100 ms and restarts its clock when the counter has moved. It shares only the two
  // atomics with the main thread.
  std::thread watchdog([&] {
    std::uint64_t last = 0;
    auto since = std::chrono::steady_clock::now();
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::uint64_t now_reads = reads.load();
      if (now_reads != last) {
        last = now_reads;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(hang_seconds)) {
        std::fprintf(stderr, "HANG: %s seed %llu after key %llu\n", name.c_str(),
                     static_cast<unsigned long long>(seed),
                     static_cast<unsigned long long>(now_reads));
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  });

  std::uint64_t given = 0;
  while (given < keys && result.ok) {
    ProgramHarness h;
    h.terminal.on_read = [&](const Screen& screen) {
      reads.fetch_add(1);
      // Repeats the exit if the program reads again after a failure, so that the first failure
      // text stays.
      if (!result.ok) throw ScriptEnded{};
      const Screen& s = h.console.screen();
      if (ShowsNonNumber(screen) || ShowsNonNumber(s)) {
        result.ok = false;
        result.failure = name + " seed " + std::to_string(seed) + ": nan/inf on screen after key " +
                         std::to_string(given) + "\n" + s.Dump();
      } else if (s.cursor_row < 1 || s.cursor_row > kRows || s.cursor_col < 1 ||
                 s.cursor_col > kCols) {
        result.ok = false;
        result.failure = name + " seed " + std::to_string(seed) +
                         ": cursor off the grid after key " + std::to_string(given);
      }
      if (!result.ok) throw ScriptEnded{};
      // Comes after the screen checks so that the screen left by the last key is checked too. With
      // 3 keys, the fourth read checks and then ends the run.
      if (given >= keys) throw ScriptEnded{};
      h.terminal.Key(RandomKey(state));
      ++given;
    };
    try {
      auto transfer = h.Run(program);
      if (transfer) ++result.restarts;
    } catch (const std::exception& e) {
      result.ok = false;
      result.failure = name + " seed " + std::to_string(seed) + ": exception after key " +
                       std::to_string(given) + ": " + e.what();
    }
    if (h.terminal.keys_read == 0 && given < keys && result.ok) {
      // A program that ends without asking for a key would be started again forever.
      result.ok = false;
      result.failure = name + " seed " + std::to_string(seed) + ": ended without reading a key";
    }
  }
  result.keys = given;
  // Must be set before the join, or the watchdog would go on looping.
  done.store(true);
  watchdog.join();
  return result;
}

}  // namespace hv::testing
