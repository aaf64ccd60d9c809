// Long runs of one key (a family index: few families, many camshafts): adds and deletes go down to
// their place instead of walking the run, keep the run in record-number order, and still find
// every entry of a run another program left in another order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbase/file.h"
#include "dbase/ndx_index.h"

namespace hv::dbase {
namespace {

using Entries = std::set<std::pair<std::string, std::uint32_t>>;

const std::string kFamily = "V8-SMALL ";

// An index of `run` entries of kFamily (records 2, 4, ...) between a few keys below and above it.
std::unique_ptr<NdxIndex> RunIndex(std::uint32_t run, Entries& model, MemFile** raw = nullptr) {
  auto mem_owned = std::make_unique<MemFile>();
  MemFile* mem = mem_owned.get();
  std::unique_ptr<File> f(std::move(mem_owned));
  EXPECT_EQ(NdxIndex::Create(*mem, "FAMILY", 9, false), status::kOk);
  std::unique_ptr<NdxIndex> ix;
  EXPECT_EQ(NdxIndex::Open(std::move(f), ix), status::kOk);
  std::string keys;
  std::vector<std::uint32_t> recs;
  auto put = [&](const std::string& k, std::uint32_t r) {
    keys += k;
    recs.push_back(r);
    model.insert({k, r});
  };
  for (std::uint32_t i = 1; i <= run; ++i) put(kFamily, 2 * i);
  for (std::uint32_t i = 1; i <= 30; ++i) {
    put("I6-" + std::to_string(100000 + i), 2 * run + i);
    put("V8-SMALM" + std::to_string(i % 10), 3 * run + i);
  }
  EXPECT_EQ(ix->Rebuild(keys, recs), status::kOk);
  if (raw) *raw = mem;
  return ix;
}

Entries WalkAll(NdxIndex& ix, std::vector<std::string>& faults) {
  Entries seen;
  EXPECT_EQ(ix.Walk(
                [&](const NdxEntry& e) {
                  seen.insert({e.key, e.record});
                },
                faults),
            status::kOk);
  return seen;
}

TEST(NdxDuplicates, ChangesInALongRunLookAtAFewPagesAndKeepRecordOrder) {
  constexpr std::uint32_t kRun = 20000;  // 800 leaves of one key, three levels above them
  Entries model;
  auto ix = RunIndex(kRun, model);
  int depth = 0;
  ASSERT_EQ(ix->Depth(depth), status::kOk);
  ASSERT_GE(depth, 3);
  struct Change {
    const char* what;
    bool add;
    std::uint32_t record;
    Status expected;
  };
  const Change changes[] = {
      {"add at the end of the run", true, 2 * kRun + 2, status::kOk},
      {"add in the middle", true, kRun + 1, status::kOk},
      {"add at the start", true, 1, status::kOk},
      {"add between the first two", true, 3, status::kOk},
      {"add of an entry there in the middle", true, kRun, status::kDuplicateEntry},
      {"add of the last entry again", true, 2 * kRun + 2, status::kDuplicateEntry},
      {"delete from the middle", false, kRun + 2, status::kOk},
      {"delete of the first", false, 1, status::kOk},
      {"delete of the last", false, 2 * kRun + 2, status::kOk},
      {"delete of one just added", false, kRun + 1, status::kOk},
  };
  for (const Change& c : changes) {
    ix->ResetStats();
    const Status s = c.add ? ix->Add(kFamily, c.record) : ix->Delete(kFamily, c.record);
    EXPECT_EQ(s, c.expected) << c.what;
    // Walking the run from its start would go through hundreds of leaves.
    EXPECT_LT(ix->stats().page_visits, 60u) << c.what;
    if (s == status::kOk) {
      if (c.add)
        model.insert({kFamily, c.record});
      else
        model.erase({kFamily, c.record});
    }
  }
  // Records put in at random places of the run: the run stays in record-number order.
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t r = std::uniform_int_distribution<std::uint32_t>(1, 2 * kRun + 50)(rng);
    const bool there = model.count({kFamily, r}) != 0;
    if (i % 3 == 0 && there) {
      ASSERT_EQ(ix->Delete(kFamily, r), status::kOk) << r;
      model.erase({kFamily, r});
    } else {
      ASSERT_EQ(ix->Add(kFamily, r), there ? status::kDuplicateEntry : status::kOk) << r;
      model.insert({kFamily, r});
    }
  }
  std::vector<std::string> faults;
  EXPECT_EQ(WalkAll(*ix, faults), model);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

// A run in descending record order, as another program may leave it: every entry is still found
// and deleted, a missing one is still reported missing, and adds still go in.
TEST(NdxDuplicates, ARunInAnotherOrderIsStillFoundWhole) {
  constexpr std::uint32_t kRun = 600;
  Entries model;
  MemFile* mem = nullptr;
  auto ix = RunIndex(kRun, model, &mem);
  // The leaves are the first pages of a rebuilt index, in key order: turn the run's records round.
  std::string& bytes = mem->bytes();
  const std::size_t group = static_cast<std::size_t>(ix->entry_size());
  std::vector<std::size_t> at;  // where the run's record numbers are, in order
  for (std::size_t page = 1; page * kNdxPage < bytes.size(); ++page) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + page * kNdxPage;
    if (Get32(p + 4) != 0) break;  // the first interior page
    for (std::uint32_t i = 0; i < Get32(p); ++i)
      if (bytes.compare(page * kNdxPage + 4 + i * group + 8, 9, kFamily) == 0)
        at.push_back(page * kNdxPage + 4 + i * group + 4);
  }
  ASSERT_EQ(at.size(), kRun);
  for (std::size_t i = 0; i < at.size(); ++i)
    Put32(reinterpret_cast<unsigned char*>(bytes.data()) + at[i],
          static_cast<std::uint32_t>(2 * (kRun - i)));
  std::unique_ptr<File> f = std::make_unique<MemFile>(bytes);
  ASSERT_EQ(NdxIndex::Open(std::move(f), ix), status::kOk);

  EXPECT_EQ(ix->Delete(kFamily, 3), status::kKeyMissing);
  for (std::uint32_t r : {2 * kRun + 1, 7u, kRun + 1}) {
    ASSERT_EQ(ix->Add(kFamily, r), status::kOk) << r;
    model.insert({kFamily, r});
  }
  std::vector<std::uint32_t> order;
  for (const auto& [k, r] : model)
    if (k == kFamily) order.push_back(r);
  std::shuffle(order.begin(), order.end(), std::mt19937(4));
  for (std::uint32_t r : order) {
    ASSERT_EQ(ix->Delete(kFamily, r), status::kOk) << r;
    model.erase({kFamily, r});
  }
  EXPECT_EQ(ix->Delete(kFamily, order.front()), status::kKeyMissing);
  std::vector<std::string> faults;
  EXPECT_EQ(WalkAll(*ix, faults), model);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
}  // namespace hv::dbase
