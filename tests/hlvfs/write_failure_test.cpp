// A write that fails half way (a full disk, a file-size limit) is reported
// and leaves the store as it was: the lists, the descriptors and every file's
// content keep their old bytes, and nothing is left that belongs to no entry.

#include <algorithm>
#include <functional>
#include <map>

#include "core/errors.h"
#include "hlvfs/store_fixture.h"
#include "services/host_errors.h"
#include "support/file_size_limit.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

class WriteFailure : public StoreTest {
 protected:
  // Thirteen directories and thirteen files at the root: both lists are
  // the largest host files of the store.
  WriteFailure() {
    for (int i = 0; i < 12; ++i) {
      MakeDir(sys, "dir" + std::to_string(i));
      MakeFile("file" + std::to_string(i), "content " + std::to_string(i));
    }
    MakeDir(sys, "dir12");
    MakeFile("big", std::string(2000, 'b'));
  }

  // Every host file of the store with its bytes.
  std::map<std::string, std::string> Store() {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath("HLVFS"))) {
      all[entry.path().filename().string()] =
          HostBytes("HLVFS/" + entry.path().filename().string());
    }
    return all;
  }

  // Files may grow to a little more than the lists are now: a list that
  // takes one more record cannot be written, small contents can.
  rlim_t Limit() {
    return std::max(HostBytes(kFileListPath).size(), HostBytes(kDirListPath).size()) + 100;
  }

  // The error number the action reported in a child under the limit.
  int RunLimited(const std::function<void()>& action) {
    return test_support::RunWithFileSizeLimit(Limit(), [&] {
      try {
        action();
      } catch (const core::CrashError& error) {
        return error.code;
      }
      return 0;
    });
  }
};

TEST_F(WriteFailure, AFailedWriteIsReportedAndTheStoreKeepsItsBytes) {
  const std::string too_big(static_cast<std::size_t>(Limit()) + 500, 'x');
  struct Case {
    const char* what;
    std::function<void(core::System&)> action;
  };
  const Case cases[] = {
      {"a new file when the file list cannot grow", [](core::System& s) { NewFile(s, "new"); }},
      {"a new directory when the directory list cannot grow",
       [](core::System& s) { MakeDir(s, "newdir"); }},
      {"new content over a file", [&](core::System& s) { (void)ReplaceVFile(s, "big", too_big); }},
      {"a new file whose content cannot be written",
       [&](core::System& s) { (void)ReplaceVFile(s, "fresh", too_big); }},
      {"a host file imported over a file",
       [&](core::System& s) {
         {
           auto out = s.files().Open("TEMP/in", services::OpenMode::kOutput);
           out.Write(too_big);
         }
         ImportHostFile(s, "TEMP/in", "file3");
       }},
      {"an append that crosses the limit",
       [&](core::System& s) {
         const VFileHandle handle = OpenVFile(s, "big", kKeepContent);
         (void)AppendVFile(s, too_big, kNoEndCharacter, handle);
       }},
      {"a listing into a new file",
       [](core::System& s) { (void)ListEntries(s, "**", kListAll, "listing"); }},
  };
  for (const auto& c : cases) {
    const auto before = Store();
    const std::string names = Names("**");
    EXPECT_EQ(RunLimited([&] { c.action(sys); }), services::err::kDiskFull) << c.what;
    EXPECT_TRUE(Store() == before) << c.what << ": the store's host files changed";
    EXPECT_EQ(Names("**"), names) << c.what;
    // Every file is still reachable with its old bytes.
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(HostBytes(HostPathOf(sys, "file" + std::to_string(i))),
                "content " + std::to_string(i))
          << c.what;
    }
  }
}

TEST_F(WriteFailure, TheSameWritesWithRoomToSpareChangeTheStore) {
  // The cases above fail for the limit alone: with room they take effect.
  EXPECT_EQ(test_support::RunWithFileSizeLimit(Limit() + 1000,
                                               [&] {
                                                 NewFile(sys, "new");
                                                 MakeDir(sys, "newdir");
                                                 return ReplaceVFile(sys, "big", "small") ? 0 : 1;
                                               }),
            0);
  EXPECT_NE(FileId("new"), 0);
  EXPECT_NE(DirId("newdir"), 0);
  EXPECT_EQ(HostBytes(HostPathOf(sys, "big")), "small");
}

}  // namespace
}  // namespace hlvfs_test
