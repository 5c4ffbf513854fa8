// The folder rule and the required space read from the product data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "InstallFolder/InstallFolderFixture.h"

namespace InstallFolderTests {
namespace {

// With the first flag true, the second stops mattering and the third picks between the two rules:
// 1,1,0 gives kFolderNotInsideEarlier and 1,1,1 gives kFolderNewAndNotInsideEarlier. With the
// first false, the second outranks the third, so 0,1,1 gives kFolderMustExist.
TEST_F(InstallFolderTest, FolderRuleFollowsTheThreeProductFlags) {
  struct Case {
    const char* r;  // CantInstallUnderRoDFolder
    const char* e;  // MustInstallInExistingFolder
    const char* n;  // MustInstallInNewFolder
    int32_t rule;
  } cases[] = {
      {nullptr, nullptr, nullptr, 0},
      {"0", "0", "1", kFolderMustNotExist},
      {"0", "1", "0", kFolderMustExist},
      {"0", "1", "1", kFolderMustExist},
      {"1", "0", "0", kFolderNotInsideEarlier},
      {"1", "0", "1", kFolderNewAndNotInsideEarlier},
      {"1", "1", "0", kFolderNotInsideEarlier},
      {"1", "1", "1", kFolderNewAndNotInsideEarlier},
      {"2", "", "7", kFolderNewAndNotInsideEarlier},  // any non-zero number is true
  };
  for (const Case& c : cases) {
    // A dash stands for an undefined flag, which keeps the first row's trace apart from one of
    // zeros.
    SCOPED_TRACE(std::string(c.r ? c.r : "-") + (c.e ? c.e : "-") + (c.n ? c.n : "-"));
    // Flags of the row before would otherwise survive where this row has a null, since a null sets
    // nothing.
    InstallerProductData.Clear();
    if (c.r) InstallerProductData.Set("CantInstallUnderRoDFolder", c.r);
    if (c.e) InstallerProductData.Set("MustInstallInExistingFolder", c.e);
    if (c.n) InstallerProductData.Set("MustInstallInNewFolder", c.n);
    EXPECT_EQ(GetFolderRule(), c.rule);
  }
}

// Both readers are held to the same text: ReadRequiredSpace reports a bad value through its
// status, while GetRequiredSpace has no status and must give 0. The limit is 2^64 - 1, so a value
// one higher has to be refused, not wrapped round to 0.
TEST_F(InstallFolderTest, RequiredSpaceIsADecimalByteCount) {
  struct Case {
    const char* name;
    const char* value;
    bool valid;
    uint64_t bytes;
  } cases[] = {
      {"empty", "", true, 0},
      {"plain", "1234567890", true, 1234567890},
      {"blanks around it", " 42\t", true, 42},
      {"largest", "18446744073709551615", true, UINT64_MAX},
      {"one more than the largest", "18446744073709551616", false, 0},
      {"thousands separator", "1,000", false, 0},
      {"unit", "2 GB", false, 0},
      {"negative", "-5", false, 0},
      {"words", "lots", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerProductData.Set("RequiredSpace", c.value);
    // No row expects 777, so finding it afterwards proves that a failed read wrote nothing, and
    // the empty value's 0 proves that a successful one did.
    uint64_t bytes = 777;
    InstallerStatus status = ReadRequiredSpace(&bytes);
    if (c.valid) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(GetRequiredSpace(), c.bytes);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_NE(status.message.find(std::string("\"") + c.value + "\""), std::string::npos) << status.message;
      EXPECT_EQ(bytes, 777u) << "untouched";
      EXPECT_EQ(GetRequiredSpace(), 0u);
    }
  }
}

// Reports a size chosen by the test, so the list's total is known without real files.
class SizedOperation final : public FileOperation {
 public:
  explicit SizedOperation(int64_t bytes) : bytes_(bytes) {}
  InstallerStatus Validate() override { return InstallerStatus::OK; }
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override {
    SetDiskSpace(bytes_);
    return InstallerStatus::OK;
  }
  InstallerStatus Execute() override { return InstallerStatus::OK; }

 private:
  int64_t bytes_;
};

TEST_F(InstallFolderTest, RequiredSpaceWithoutAProductValueIsTheOperationsTotal) {
  // This list is shared and the fixture's Clean does not empty it, hence the Clear at the end of
  // the test.
  FileOperationList& list = GetFileOperationList();
  list.Add(new SizedOperation(3000));
  list.Add(new SizedOperation(4500));
  std::vector<InstallerStatus> collected;
  // The operations set their sizes only in this pass, so it must run before the total is read:
  // 3000 + 4500 = 7500.
  ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_EQ(GetRequiredSpace(), 7500u);
  // The product value replaces the total and is not added to it: 12, not 7512.
  InstallerProductData.Set("RequiredSpace", "12");
  EXPECT_EQ(GetRequiredSpace(), 12u) << "a product value wins";
  list.Clear();
}

}  // namespace
}  // namespace InstallFolderTests
