// A program that appends records to T.DBF and their keys to HG.NDX and FAM.NDX in a directory,
// through DbfAccess as the interactive programs do, and prints "done PARTNO" after each record
// whose append and keys have all completed; an optional fourth argument pauses that many
// microseconds after each record, as a person at CAMREG leaves moments between changes. Used by the
// tests of two writers at once, of writers killed at random points, and of loads beside a writer.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "dbase/dbf_access.h"

int main(int argc, char** argv) {
  using namespace hv::dbase;
  if ((argc != 4 && argc != 5) || ::chdir(argv[1]) != 0) return 2;
  const std::string tag = argv[2];
  const int count = std::atoi(argv[3]);
  const int pause_us = argc == 5 ? std::atoi(argv[4]) : 0;
  DbfAccess db;
  int t = 0, hg = 0, fam = 0;
  if (db.OpenTable("T.DBF", 0, t) || db.OpenIndex("HG.NDX", 0, hg) ||
      db.OpenIndex("FAM.NDX", 0, fam))
    return 1;
  int length = 0;
  db.RecordLength(t, length);
  for (int i = 0; i < count; ++i) {
    char part[16], family[8];
    std::snprintf(part, sizeof part, "%s%06d", tag.c_str(), i);
    std::snprintf(family, sizeof family, "R%3d", (i * 37) % 50);
    std::string key(part);
    key.resize(9, ' ');
    std::string rec(static_cast<std::size_t>(length), ' ');
    std::uint32_t n = 0;
    if (db.PutField(t, 1, key, rec) || db.PutField(t, 2, family, rec) ||
        db.WriteRecord(t, n, rec) || db.AddKey(hg, key, n) || db.AddKey(fam, family, n)) {
      std::fprintf(stderr, "failed at %d\n", i);
      return 1;
    }
    std::printf("done %s\n", key.c_str());
    std::fflush(stdout);
    if (pause_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
  }
  return db.CloseTable(t) || db.CloseIndex(hg) || db.CloseIndex(fam);
}
