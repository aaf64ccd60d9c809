/*
 * Runs each suite program built into this test through random-key runs, and for one program also
 * checks the data files left behind. The HV_HAVE_ macros decide at compile time which programs
 * join the list, and each list entry becomes a test of its own. Both tests take the key count and
 * seeds from the environment, so a failing seed can be run alone or for longer.
 */
#include "tests/random/random_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef HV_HAVE_ENGCALC
#include "engcalc/engcalc.h"
#endif
#ifdef HV_HAVE_SPRGDES
#include "sprgdes/sprgdes.h"
#endif
#ifdef HV_HAVE_AIRDATA
#include "airdata/airdata.h"
#endif
#ifdef HV_HAVE_TESTCELL
#include "testcell/testcell.h"
#endif
#ifdef HV_HAVE_PISTPOS
#include "pistpos/pistpos.h"
#endif
#ifdef HV_HAVE_COMPRAT
#include "comprat/comprat.h"
#endif
#ifdef HV_HAVE_CAMREG
#include "camreg/cam_files.h"
#include "camreg/camreg.h"
#endif
#include "select/master_menu.h"
#include "testing/work_dir.h"

namespace {

struct Program {
  const char* name;
  std::function<void(hv::Runtime&)> run;
};

// The lambdas build a new program object at each call, so a restart within a run begins with no
// state from the object before it.
std::vector<Program> Programs() {
  std::vector<Program> p;
  p.push_back({"haldravek", [](hv::Runtime& rt) { select_menu::MasterMenu(rt).Run(); }});
#ifdef HV_HAVE_ENGCALC
  p.push_back({"engcalc", [](hv::Runtime& rt) { engcalc::EngCalc(rt).Run(); }});
#endif
#ifdef HV_HAVE_SPRGDES
  p.push_back({"sprgdes", [](hv::Runtime& rt) { sprgdes::SprgDes(rt).Run(); }});
#endif
#ifdef HV_HAVE_AIRDATA
  p.push_back({"airdata", [](hv::Runtime& rt) { airdata::AirData(rt).Run(); }});
#endif
#ifdef HV_HAVE_TESTCELL
  p.push_back({"testcell", [](hv::Runtime& rt) { testcell::TestCell(rt).Run(); }});
#endif
#ifdef HV_HAVE_PISTPOS
  p.push_back({"pistpos", [](hv::Runtime& rt) { pistpos::PistPos(rt).Run(); }});
#endif
#ifdef HV_HAVE_COMPRAT
  p.push_back({"comprat", [](hv::Runtime& rt) { comprat::Comprat(rt).Run(); }});
#endif
  return p;
}

// The fallback serves only an unset variable. Text that does not start with a number reads as 0.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

class RandomKeys : public ::testing::TestWithParam<Program> {};

// HV_RANDOM_KEYS sets the keys per seed (2,000 by default), HV_RANDOM_SEED replays one seed.
TEST_P(RandomKeys, NoCrashNoHangNoNonNumbers) {
  const Program& program = GetParam();
  std::uint64_t keys = EnvNumber("HV_RANDOM_KEYS", 2000);
  std::vector<std::uint64_t> seeds = {1, 2, 3};
  // Replaces the whole list, so just the one seed runs.
  if (const char* s = std::getenv("HV_RANDOM_SEED")) seeds = {std::strtoull(s, nullptr, 10)};
  for (std::uint64_t seed : seeds) {
    auto r = hv::testing::RandomKeyRun(program.name, program.run, seed, keys);
    EXPECT_TRUE(r.ok) << r.failure;
    // A run that is ok has given all its keys, so this also shows how far a failed one got.
    EXPECT_EQ(r.keys, keys) << program.name << " seed " << seed;
  }
}

// The program names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, RandomKeys, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef HV_HAVE_CAMREG
// CAMREG writes its files: after random adds, changes, deletes and lists they must still be
// consistent, every record indexed once under the right key.
TEST(RandomKeysCamreg, FilesStayConsistent) {
  hv::testing::WorkDir dir("hv-random-camreg");
  std::string message;
  ASSERT_TRUE(camreg::CreateMissingCamPieces(".", message)) << message;
  std::uint64_t keys = EnvNumber("HV_RANDOM_KEYS", 2000);
  std::vector<std::uint64_t> seeds = {1, 2, 3};
  if (const char* s = std::getenv("HV_RANDOM_SEED")) seeds = {std::strtoull(s, nullptr, 10)};
  // The files are created once before this loop, so each seed goes on with the records the earlier
  // seeds left.
  for (std::uint64_t seed : seeds) {
    auto r = hv::testing::RandomKeyRun(
        "camreg", [](hv::Runtime& rt) { camreg::CamReg(rt).Run(); }, seed, keys);
    EXPECT_TRUE(r.ok) << r.failure;
    // The check exits with 0 only when it finds no fault. Its report goes to check.txt beside the
    // data files.
    int rc = std::system(HV_DBTOOL " check CAM.DBF HG.NDX FAM.NDX > check.txt 2>&1");
    EXPECT_EQ(rc, 0) << "dbtool check after seed " << seed << " in " << dir.path();
  }
  // Keeps the directory after a failure so that the files and check.txt can be looked at.
  if (HasFailure()) dir.Keep();
}
#endif

}  // namespace
