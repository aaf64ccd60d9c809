// The B-tree against an ordered in-memory model: random mixes of inserts, deletes, duplicates and
// prefix searches, at sizes that force several levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "dbase/file.h"
#include "dbase/ndx_index.h"
#include "test_util.h"

namespace hv::dbase {
namespace {

using Model = std::set<std::pair<std::string, std::uint32_t>>;

struct Case {
  const char* name;
  int key_length;
  int alphabet;  // distinct characters per key position: small means many duplicates
  int operations;
  int insert_share;  // percent of operations that insert
  std::size_t cache_pages;
  unsigned seed;
  bool two_opens_on_disk = false;  // two indexes on one file on disk, taking turns at random
};

class NdxModelTest : public ::testing::TestWithParam<Case> {};

std::string RandomKey(std::mt19937& rng, int length, int alphabet) {
  std::string k(static_cast<std::size_t>(length), ' ');
  // Only the first few positions vary, so small alphabets give long runs of equal keys.
  const int varying = std::min(length, 4);
  for (int i = 0; i < varying; ++i)
    k[i] = static_cast<char>('A' + std::uniform_int_distribution<int>(0, alphabet - 1)(rng));
  return k;
}

void ExpectSameAsModel(NdxIndex& ix, const Model& model) {
  std::vector<std::string> faults;
  std::vector<std::pair<std::string, std::uint32_t>> seen;
  ASSERT_EQ(ix.Walk([&](const NdxEntry& e) { seen.emplace_back(e.key, e.record); }, faults),
            status::kOk);
  EXPECT_TRUE(faults.empty()) << faults.front();
  ASSERT_EQ(seen.size(), model.size());
  EXPECT_TRUE(std::equal(seen.begin(), seen.end(), model.begin()));
  // Mode 0 + mode 1 scan gives the same sequence.
  NdxEntry e;
  std::size_t n = 0;
  Status s = ix.Find("", e);
  auto it = model.begin();
  while (s == status::kOk) {
    ASSERT_NE(it, model.end());
    EXPECT_EQ(e.key, it->first);
    EXPECT_EQ(e.record, it->second);
    ++it;
    ++n;
    s = ix.Next(e, e);
  }
  EXPECT_EQ(s, model.empty() ? status::kKeyNotFound : status::kNoMoreKeys);
  EXPECT_EQ(n, model.size());
  // Balance: depth within what a half-full B-tree of this size allows.
  int depth = 0;
  ASSERT_EQ(ix.Depth(depth), status::kOk);
  const double half = ix.keys_per_page() / 2.0;
  const double bound = 1 + std::ceil(std::log(std::max<double>(2, model.size())) / std::log(half));
  EXPECT_LE(depth, bound) << "entries " << model.size();
}

TEST_P(NdxModelTest, RandomOperationsMatchTheModel) {
  const Case c = GetParam();
  std::unique_ptr<NdxIndex> ixs[2];
  std::unique_ptr<testing::ScratchDir> dir;
  if (c.two_opens_on_disk) {
    // Each sees the other's changes through its own mappings and cache, never a stale page.
    dir = std::make_unique<testing::ScratchDir>();
    std::unique_ptr<File> file;
    ASSERT_EQ(OpenPosixFile("T.NDX", true, true, file), status::kOk);
    ASSERT_EQ(NdxIndex::Create(*file, "KEY", c.key_length, false), status::kOk);
    for (auto& one : ixs) {
      ASSERT_EQ(OpenPosixFile("T.NDX", true, false, file), status::kOk);
      ASSERT_EQ(NdxIndex::Open(std::move(file), one, c.cache_pages), status::kOk);
    }
  } else {
    auto mem_owned = std::make_unique<MemFile>();
    MemFile* mem = mem_owned.get();
    std::unique_ptr<File> file(std::move(mem_owned));
    ASSERT_EQ(NdxIndex::Create(*mem, "KEY", c.key_length, false), status::kOk);
    ASSERT_EQ(NdxIndex::Open(std::move(file), ixs[0], c.cache_pages), status::kOk);
  }
  std::mt19937 rng(c.seed);
  std::unique_ptr<NdxIndex>* ix = &ixs[0];
  Model model;
  std::uint32_t next_record = 1;
  const int check_every = std::getenv("NDX_CHECK_ALL") ? 1 : std::max(1, c.operations / 8);
  for (int op = 1; op <= c.operations; ++op) {
    if (c.two_opens_on_disk) ix = &ixs[rng() % 2];
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < c.insert_share || model.empty()) {
      std::string k = RandomKey(rng, c.key_length, c.alphabet);
      // Record numbers mostly rise, sometimes fall, so duplicates arrive out of record order.
      std::uint32_t r = roll % 7 == 0
                            ? std::uniform_int_distribution<std::uint32_t>(1, next_record)(rng)
                            : next_record++;
      const bool fresh = !model.count({k, r});
      ASSERT_EQ((*ix)->Add(k, r), fresh ? status::kOk : status::kDuplicateEntry);
      model.insert({k, r});
    } else if (roll < c.insert_share + 8) {
      // Delete an entry that is not there.
      std::string k = RandomKey(rng, c.key_length, c.alphabet);
      if (!model.count({k, 0})) {
        EXPECT_EQ((*ix)->Delete(k, 0), status::kKeyMissing);
      }
    } else if (roll < 92) {
      auto it = model.begin();
      std::advance(it, std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng));
      ASSERT_EQ((*ix)->Delete(it->first, it->second), status::kOk) << "op " << op;
      model.erase(it);
    } else {
      // Prefix search of 0 to key-length characters.
      std::string k = RandomKey(rng, c.key_length, c.alphabet);
      k.resize(std::uniform_int_distribution<std::size_t>(0, k.size())(rng));
      auto lb = model.lower_bound({k, 0});
      NdxEntry e{"unchanged", 7};
      Status s = (*ix)->Find(k, e);
      if (lb != model.end() && lb->first.compare(0, k.size(), k) == 0) {
        ASSERT_EQ(s, status::kOk);
        EXPECT_EQ(e.key, lb->first);
        EXPECT_EQ(e.record, lb->second);
      } else {
        EXPECT_EQ(s, status::kKeyNotFound);
        EXPECT_EQ(e.key, "unchanged");
      }
    }
    if (op % check_every == 0) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(**ix, model));
    }
  }
  // Empty it completely: the tree shrinks back to a single leaf.
  for (auto& [k, r] : model) ASSERT_EQ((*ix)->Delete(k, r), status::kOk);
  model.clear();
  ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(**ix, model));
  int depth = 0;
  ASSERT_EQ((*ix)->Depth(depth), status::kOk);
  EXPECT_EQ(depth, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NdxModelTest,
                         ::testing::Values(
                             // name, key length, alphabet, operations, insert %, cache pages, seed
                             Case{"Key9Unique", 9, 26, 20000, 70, 4096, 1},
                             Case{"Key9TinyCache", 9, 26, 8000, 65, 2, 2},
                             Case{"Key4ManyDuplicates", 4, 3, 12000, 70, 4096, 3},
                             Case{"Key100FourPerPage", 100, 5, 4000, 70, 64, 4},
                             Case{"Key17ChurnHalfDeletes", 17, 6, 20000, 50, 4096, 5},
                             Case{"Key1", 1, 26, 3000, 70, 16, 6},
                             Case{"Key9TwoOpensOnDisk", 9, 26, 12000, 65, 64, 7, true},
                             // One key only: a single run over hundreds of leaves.
                             Case{"Key9OneKey", 9, 1, 12000, 70, 4096, 8},
                             Case{"Key9OneKeyTinyCache", 9, 1, 6000, 65, 2, 9}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

TEST(NdxRebuild, BuildsBalancedTreeReadableInOrder) {
  for (std::size_t count : {0u, 1u, 25u, 26u, 650u, 651u, 17000u}) {
    auto raw_owned = std::make_unique<MemFile>();
    MemFile* raw = raw_owned.get();
    std::unique_ptr<File> f(std::move(raw_owned));
    ASSERT_EQ(NdxIndex::Create(*raw, "PARTNO", 9, false), status::kOk);
    std::unique_ptr<NdxIndex> ix;
    ASSERT_EQ(NdxIndex::Open(std::move(f), ix), status::kOk);
    std::string keys;
    std::vector<std::uint32_t> recs;
    Model model;
    std::mt19937 rng(static_cast<unsigned>(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::string k = RandomKey(rng, 9, 10);
      keys += k;
      recs.push_back(static_cast<std::uint32_t>(i + 1));
      model.insert({k, static_cast<std::uint32_t>(i + 1)});
    }
    ASSERT_EQ(ix->Rebuild(keys, recs), status::kOk);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(*ix, model)) << count;
    // And the rebuilt tree takes further changes.
    ASSERT_EQ(ix->Add("ZZZZZZZZZ", 999999), status::kOk);
    model.insert({"ZZZZZZZZZ", 999999});
    if (!model.empty()) {
      ASSERT_EQ(ix->Delete(model.begin()->first, model.begin()->second), status::kOk);
      model.erase(model.begin());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(*ix, model)) << count;
  }
}

// A scan goes on from where it stands (its place in the tree kept between calls) while two opens
// of one file on disk change the index between the steps: every step still gives the model's next
// entry after the one before, whether the change was made through the scanning object, through the
// other one (another program, as far as the scanner can tell), or removed the very entry the scan
// stands on. The batched reads give what the steps give.
TEST(NdxCursor, StepsMatchTheModelWhateverChangesBetweenThem) {
  testing::ScratchDir dir;
  std::unique_ptr<File> file;
  ASSERT_EQ(OpenPosixFile("T.NDX", true, true, file), status::kOk);
  ASSERT_EQ(NdxIndex::Create(*file, "KEY", 5, false), status::kOk);
  std::unique_ptr<NdxIndex> scanner, other;
  ASSERT_EQ(OpenPosixFile("T.NDX", true, false, file), status::kOk);
  ASSERT_EQ(NdxIndex::Open(std::move(file), scanner, 64), status::kOk);
  ASSERT_EQ(OpenPosixFile("T.NDX", true, false, file), status::kOk);
  ASSERT_EQ(NdxIndex::Open(std::move(file), other, 64), status::kOk);
  std::mt19937 rng(11);
  Model model;
  std::uint32_t next_record = 1;
  for (int i = 0; i < 3000; ++i) {
    std::string k = RandomKey(rng, 5, 4);
    ASSERT_EQ(scanner->Add(k, next_record), status::kOk);
    model.insert({k, next_record++});
  }
  int steps = 0;
  for (int pass = 0; pass < 3; ++pass) {
    NdxEntry at;
    ASSERT_EQ(scanner->Find("", at), status::kOk);
    ASSERT_EQ(std::make_pair(at.key, at.record), *model.begin());
    for (;;) {
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      NdxIndex& changer = roll % 2 ? *other : *scanner;
      if (roll < 10) {  // the entry the scan stands on goes
        if (model.erase({at.key, at.record})) {
          ASSERT_EQ(changer.Delete(at.key, at.record), status::kOk);
        }
      } else if (roll < 20) {  // the entry after it goes
        auto it = model.upper_bound({at.key, at.record});
        if (it != model.end()) {
          ASSERT_EQ(changer.Delete(it->first, it->second), status::kOk);
          model.erase(it);
        }
      } else if (roll < 30) {
        std::string k = RandomKey(rng, 5, 4);
        ASSERT_EQ(changer.Add(k, next_record), status::kOk);
        model.insert({k, next_record++});
      } else if (roll < 36) {  // a batch from here, then the scan goes on after it
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
        std::vector<NdxEntry> got{{"stale", 1}};
        const Status s = scanner->NextEntries(at, n, got);
        auto it = model.upper_bound({at.key, at.record});
        std::size_t want = 0;
        for (auto j = it; j != model.end() && want < n; ++j) ++want;
        if (n > 0 && want == 0) {
          EXPECT_EQ(s, status::kNoMoreKeys);
          EXPECT_EQ(got.size(), 1u);  // left as it was
          continue;
        }
        ASSERT_EQ(s, status::kOk);
        ASSERT_EQ(got.size(), want);
        for (const NdxEntry& e : got) {
          ASSERT_EQ(std::make_pair(e.key, e.record), *it);
          ++it;
        }
        if (!got.empty()) at = got.back();
        continue;
      }
      NdxEntry next;
      const Status s = scanner->Next(at, next);
      auto it = model.upper_bound({at.key, at.record});
      if (it == model.end()) {
        ASSERT_EQ(s, status::kNoMoreKeys) << "after " << at.key << " " << at.record;
        break;
      }
      ASSERT_EQ(s, status::kOk);
      ASSERT_EQ(std::make_pair(next.key, next.record), *it) << "step " << steps;
      at = next;
      ++steps;
    }
  }
  EXPECT_GT(steps, 3000);
  // FindEntries: the first entry of a prefix and those after it, as Find and Next give them.
  std::vector<NdxEntry> got;
  ASSERT_EQ(scanner->FindEntries("B", 30, got), status::kOk);
  auto it = model.lower_bound({"B", 0});
  ASSERT_EQ(got.size(), 30u);
  for (const NdxEntry& e : got) ASSERT_EQ(std::make_pair(e.key, e.record), *it++);
  EXPECT_EQ(scanner->FindEntries("Q", 30, got), status::kKeyNotFound);
  EXPECT_EQ(got.size(), 30u);
}

// Opening reads no page and holds no cache; the cache grows with the pages used, to its bound.
TEST(NdxCache, GrowsWithThePagesUsedUpToItsBound) {
  auto mem_owned = std::make_unique<MemFile>();
  MemFile* mem = mem_owned.get();
  std::unique_ptr<File> f(std::move(mem_owned));
  ASSERT_EQ(NdxIndex::Create(*mem, "KEY", 9, false), status::kOk);
  std::unique_ptr<NdxIndex> ix;
  ASSERT_EQ(NdxIndex::Open(std::move(f), ix), status::kOk);
  std::string keys;
  std::vector<std::uint32_t> recs;
  std::mt19937 rng(5);
  for (std::uint32_t i = 1; i <= 20000; ++i) {
    keys += RandomKey(rng, 9, 26);
    recs.push_back(i);
  }
  ASSERT_EQ(ix->Rebuild(keys, recs), status::kOk);  // 20000 keys: over 800 pages
  f = std::make_unique<MemFile>(mem->bytes());
  ASSERT_EQ(NdxIndex::Open(std::move(f), ix, 256), status::kOk);
  EXPECT_EQ(ix->cache_pages(), 0u);
  NdxEntry e;
  ASSERT_EQ(ix->Find(keys.substr(0, 9), e), status::kOk);
  EXPECT_GT(ix->cache_pages(), 0u);
  EXPECT_LE(ix->cache_pages(), 16u);
  for (std::size_t i = 0; i < 20000; i += 7)
    ASSERT_EQ(ix->Find(keys.substr(i * 9, 9), e), status::kOk);
  EXPECT_EQ(ix->cache_pages(), 256u);
  // A scan steps from its place: it goes down into a page only when it leaves a leaf, not once a
  // level for every entry.
  int depth = 0;
  ASSERT_EQ(ix->Depth(depth), status::kOk);
  ASSERT_GE(depth, 3);
  ASSERT_EQ(ix->Find("", e), status::kOk);
  ix->ResetStats();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ix->Next(e, e), status::kOk);
  EXPECT_LT(ix->stats().page_visits, 1000u / 10);
}

TEST(NdxIndex, UniqueIndexRefusesASecondRecordWithTheSameKey) {
  auto raw_owned = std::make_unique<MemFile>();
  MemFile* raw = raw_owned.get();
  std::unique_ptr<File> f(std::move(raw_owned));
  ASSERT_EQ(NdxIndex::Create(*raw, "CODE", 3, true), status::kOk);
  std::unique_ptr<NdxIndex> ix;
  ASSERT_EQ(NdxIndex::Open(std::move(f), ix), status::kOk);
  EXPECT_EQ(ix->Add("ABC", 1), status::kOk);
  EXPECT_EQ(ix->Add("ABC", 2), status::kDuplicateEntry);
  EXPECT_EQ(ix->Add("AB", 2), status::kKeyLength);
  EXPECT_EQ(ix->Add("ABD", 0), status::kNoRecord);
  EXPECT_EQ(ix->Delete("ABC", 2), status::kKeyMissing);
  EXPECT_EQ(ix->Delete("ABC", 1), status::kOk);
}

}  // namespace
}  // namespace hv::dbase
