// Files on disk served through mappings while locked: what is written reaches the file and the
// other opens of it, accesses across a window's edge and past the end behave as the system calls
// do, and a file cut short under the lock by a program that ignores it gives a status, not a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dbase/file.h"
#include "dbase/ndx_index.h"
#include "test_util.h"

namespace hv::dbase {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::unique_ptr<File> OpenMapped(const std::string& path, bool create) {
  std::unique_ptr<File> f;
  EXPECT_EQ(OpenPosixFile(path, true, create, f), status::kOk);
  f->MapWhileLocked(4 * kMiB);
  return f;
}

TEST(MappedFile, WritesReachTheFileAndOtherOpensAcrossWindowEdgesAndTheEnd) {
  testing::ScratchDir dir;
  auto a = OpenMapped("F", true);
  auto b = OpenMapped("F", false);
  const std::string start(2 * kMiB + 100, 'a');
  ASSERT_EQ(a->WriteAt(0, start.data(), start.size()), status::kOk);  // unlocked: pwrite

  ASSERT_EQ(a->Lock(LockKind::kExclusive), status::kOk);
  const std::string edge(3000, 'e');  // over the edge of the first two windows
  ASSERT_EQ(a->WriteAt(kMiB - 1000, edge.data(), edge.size()), status::kOk);
  const std::string tail(200, 't');  // partly past the end: the file grows
  ASSERT_EQ(a->WriteAt(start.size() - 50, tail.data(), tail.size()), status::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(a->Size(size), status::kOk);
  EXPECT_EQ(size, start.size() + 150);
  const std::string more(10, 'm');  // now inside the grown file
  ASSERT_EQ(a->WriteAt(start.size() + 100, more.data(), more.size()), status::kOk);
  ASSERT_EQ(a->Unlock(), status::kOk);

  std::string expect = start;
  expect.replace(kMiB - 1000, edge.size(), edge);
  expect.replace(start.size() - 50, tail.size(), tail);
  expect.replace(start.size() + 100, more.size(), more);
  EXPECT_EQ(testing::ReadBytes("F"), expect);

  ASSERT_EQ(b->Lock(LockKind::kShared), status::kOk);
  std::string got(4000, '?');
  std::size_t n = 0;
  ASSERT_EQ(b->ReadAt(kMiB - 1500, got.data(), got.size(), n), status::kOk);
  EXPECT_EQ(n, got.size());
  EXPECT_EQ(got, expect.substr(kMiB - 1500, 4000));
  // Reading past the end stops at it.
  ASSERT_EQ(b->ReadAt(expect.size() - 20, got.data(), got.size(), n), status::kOk);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(got.substr(0, 20), expect.substr(expect.size() - 20));
  ASSERT_EQ(b->Unlock(), status::kOk);
  EXPECT_EQ(a->Sync(), status::kOk);
}

TEST(MappedFile, AFileCutShortUnderTheLockGivesAStatus) {
  testing::ScratchDir dir;
  auto a = OpenMapped("F", true);
  const std::string bytes(3 * kMiB, 'x');
  ASSERT_EQ(a->WriteAt(0, bytes.data(), bytes.size()), status::kOk);
  ASSERT_EQ(a->Lock(LockKind::kExclusive), status::kOk);
  char buf[512];
  std::size_t n = 0;
  ASSERT_EQ(a->ReadAt(2 * kMiB, buf, sizeof buf, n), status::kOk);  // the window is mapped
  ASSERT_EQ(::truncate("F", 4096), 0);  // a program that ignores the lock
  EXPECT_EQ(a->ReadAt(2 * kMiB, buf, sizeof buf, n), status::kIoError);
  EXPECT_EQ(a->WriteAt(2 * kMiB, buf, sizeof buf), status::kIoError);
  EXPECT_EQ(a->ReadAt(0, buf, sizeof buf, n), status::kOk);  // still inside the file
  ASSERT_EQ(a->Unlock(), status::kOk);
  // The next lock takes the new size.
  ASSERT_EQ(a->Lock(LockKind::kShared), status::kOk);
  EXPECT_EQ(a->ReadAt(2 * kMiB, buf, sizeof buf, n), status::kOk);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(a->Unlock(), status::kOk);
}

TEST(MappedFile, AnIndexCutShortBetweenOperationsGivesAStatus) {
  testing::ScratchDir dir;
  {
    std::unique_ptr<File> f;
    ASSERT_EQ(OpenPosixFile("T.NDX", true, true, f), status::kOk);
    ASSERT_EQ(NdxIndex::Create(*f, "KEY", 9, false), status::kOk);
  }
  std::unique_ptr<File> f;
  ASSERT_EQ(OpenPosixFile("T.NDX", true, false, f), status::kOk);
  std::unique_ptr<NdxIndex> ix;
  // One cached page: a lookup has to read pages through the mapping, past the new end.
  ASSERT_EQ(NdxIndex::Open(std::move(f), ix, 1), status::kOk);
  for (std::uint32_t r = 1; r <= 5000; ++r) {
    std::string k = std::to_string(r * 7919 % 10007);
    k.resize(9, ' ');
    ASSERT_EQ(ix->Add(k, r), status::kOk);
  }
  ASSERT_EQ(::truncate("T.NDX", 3 * kNdxPage), 0);
  NdxEntry e;
  EXPECT_EQ(ix->Find("5", e), status::kCorrupt);
  EXPECT_EQ(ix->Add("ABC      ", 9999), status::kCorrupt);
  ASSERT_EQ(::truncate("T.NDX", 10), 0);
  EXPECT_EQ(ix->Find("5", e), status::kCorrupt);
}

// The fault handler comes after whatever the program had: a SIGBUS that the program ignored and
// that another process sends stays ignored.
TEST(MappedFileDeathTest, ASentSignalThatWasIgnoredStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, the handler not yet set
  testing::ScratchDir dir;
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, SIG_IGN);
        auto f = OpenMapped("F", true);
        ::kill(::getpid(), SIGBUS);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace hv::dbase
