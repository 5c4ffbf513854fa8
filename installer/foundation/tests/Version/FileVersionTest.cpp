/*
 * Checks how a four-part version is read from a bundle's Contents/Info.plist and how the resulting
 * value compares, prints and is indexed. Most reading tests build a property list with libplist,
 * write it into a temporary folder and compare both the reader's answer and the caller's variable,
 * which has to keep its old value after a failure. Rewriting a bundle removes the old one first,
 * so one test can reuse a single path for many cases. The last test covers the process's own
 * version, including when the built-in value stands in.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"
#include "Version/VersionInternal.h"

namespace Corvanta::Installer::Version {
namespace {

struct Entry {
  const char* key;
  const char* text;  // a string value; null: the integer 7
};

enum class Form { kXml, kBinary };

// Writes <bundle>/Contents/Info.plist holding a dictionary of the entries.
void WriteInfoPlist(const std::string& bundle, const std::vector<Entry>& entries, Form form = Form::kXml) {
  // The dictionary takes over each value node set into it, so freeing the root releases the whole
  // tree.
  plist_t root = plist_new_dict();
  for (const Entry& e : entries)
    plist_dict_set_item(root, e.key, e.text ? plist_new_string(e.text) : plist_new_uint(7));
  char* bytes = nullptr;
  uint32_t length = 0;
  if (form == Form::kXml)
    plist_to_xml(root, &bytes, &length);
  else
    plist_to_bin(root, &bytes, &length);
  // The serialized bytes are an allocation of their own and outlive the tree.
  plist_free(root);
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on without a
  // fresh dictionary.
  ASSERT_NE(bytes, nullptr);
  // The length is passed because the binary form may hold zero bytes, at which a plain C string
  // would end.
  std::string contents(bytes, length);
  if (form == Form::kXml)
    plist_to_xml_free(bytes);
  else
    plist_to_bin_free(bytes);
  Test::TempDir::RemoveTree(bundle);
  // The bundle folder was just removed, so both it and Contents have to be created here.
  ASSERT_TRUE(File::CreateDirectory((bundle + "/Contents").c_str(), true));
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before a
  // reader opens the file. Binary mode keeps them unchanged.
  std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary) << contents;
}

class FileVersionTest : public Test::TempDirTest {
 protected:
  std::string Bundle() const { return temp.Join("Game.app"); }
};

TEST_F(FileVersionTest, ReadsTheBundlesVersionKeys) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    Form form;
    const char* version;  // null: nothing could be read
  } cases[] = {
      {"own key over the bundle version", {{"CorvantaFileVersion", "2.0.1.3"}, {"CFBundleVersion", "9.8"}}, Form::kXml, "2.0.1.3"},
      {"bundle version of two numbers", {{"CFBundleVersion", "1.5"}}, Form::kXml, "1.5.0.0"},
      {"three own numbers fall back, nothing of them kept", {{"CorvantaFileVersion", "3.4.5"}, {"CFBundleVersion", "7.1"}}, Form::kXml, "7.1.0.0"},
      {"three own numbers and no bundle version", {{"CorvantaFileVersion", "3.4.5"}}, Form::kXml, nullptr},
      {"negative and signed parts", {{"CorvantaFileVersion", "-1.+2.3.4"}}, Form::kXml, "-1.2.3.4"},
      {"text after the fourth number", {{"CorvantaFileVersion", "1.2.3.4beta"}}, Form::kXml, "1.2.3.4"},
      {"a part beyond 32 bits falls back", {{"CorvantaFileVersion", "1.4294967296.0.0"}, {"CFBundleVersion", "6"}}, Form::kXml, "6.0.0.0"},
      {"bundle version without a number", {{"CFBundleVersion", "v1.0"}}, Form::kXml, nullptr},
      {"bundle version that is no text", {{"CFBundleVersion", nullptr}}, Form::kXml, nullptr},
      {"neither key", {{"CFBundleName", "Game"}}, Form::kXml, nullptr},
      {"binary form", {{"CorvantaFileVersion", "5.6.7.8"}}, Form::kBinary, "5.6.7.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInfoPlist(Bundle(), c.entries, c.form);
    FileVersion version(9, 9, 9, 9);
    EXPECT_EQ(FileVersion::ReadFromBundle(Bundle(), &version), c.version != nullptr);
    // A failed read leaves the caller's version as it was.
    EXPECT_EQ(version.ToString(), c.version ? c.version : "9.9.9.9");
  }
}

TEST_F(FileVersionTest, TextValuesOfTheDictionaryAreRead) {
  // The second entry is stored as an integer, which gives the test a key that exists but holds no
  // text.
  WriteInfoPlist(Bundle(), {{"CFBundleName", "Gravok II Installer"}, {"CFBundleVersion", nullptr}}, Form::kBinary);
  std::string name = "untouched";
  EXPECT_TRUE(Version::ReadBundleInfoString(Bundle(), "CFBundleName", &name));
  EXPECT_EQ(name, "Gravok II Installer");
  name = "untouched";
  EXPECT_FALSE(Version::ReadBundleInfoString(Bundle(), "CFBundleVersion", &name));  // a number, no text
  EXPECT_FALSE(Version::ReadBundleInfoString(Bundle(), "CFBundleExecutable", &name));
  // The third way to fail is a missing bundle, after a value of the wrong type and a missing key.
  // The one check below covers all three, since none of them may touch the string.
  EXPECT_FALSE(Version::ReadBundleInfoString(temp.Join("None.app"), "CFBundleName", &name));
  EXPECT_EQ(name, "untouched");
}

TEST_F(FileVersionTest, BundlesWithoutADictionaryAnswerFalse) {
  FileVersion version;
  EXPECT_FALSE(FileVersion::ReadFromBundle(temp.Path(), &version));  // a folder, no bundle
  EXPECT_FALSE(FileVersion::ReadFromBundle("", &version));
  EXPECT_FALSE(FileVersion::ReadFromBundle(temp.Join("missing.app"), &version));
  EXPECT_EQ(version.ToString(), "-1.-1.-1.-1");
  // A null target is accepted when there is nothing to read.
  EXPECT_FALSE(FileVersion::ReadFromBundle(temp.Path(), nullptr));

  temp.MakeFolder("Bad.app/Contents");
  // The three contents are an empty file, XML that breaks off, and complete XML whose root is an
  // array instead of a dictionary.
  for (const char* bytes : {"", "<plist><dict><key>CFBundleVersion</key>", "<plist><array><string>1.0</string></array></plist>"}) {
    SCOPED_TRACE(bytes);
    temp.WriteFile("Bad.app/Contents/Info.plist", bytes);
    EXPECT_FALSE(FileVersion::ReadFromBundle(temp.Join("Bad.app"), &version));
    EXPECT_EQ(version.ToString(), "-1.-1.-1.-1");
  }
}

TEST_F(FileVersionTest, PathsInInternalFormAndWithTrailingSeparatorsAreRead) {
  WriteInfoPlist(Bundle(), {{"CorvantaFileVersion", "1.2.3.4"}});
  std::string internal = Bundle() + "\\";
  for (char& c : internal)
    if (c == '/') c = '\\';
  for (const std::string& path : {internal, Bundle() + "/"}) {
    SCOPED_TRACE(path);
    FileVersion version;
    EXPECT_TRUE(FileVersion::ReadFromBundle(path, &version));
    EXPECT_EQ(version, FileVersion(1, 2, 3, 4));
  }
  // Too long for the reader's buffer: refused, never cut to a shorter path.
  FileVersion version;
  // Repeated slashes still name the same existing folder, so only the length can make this read
  // fail.
  EXPECT_FALSE(FileVersion::ReadFromBundle(Bundle() + std::string(1100, '/'), &version));
}

TEST(FileVersion, ValuesCompareAndPrintPartByPart) {
  EXPECT_EQ(FileVersion().ToString(), "-1.-1.-1.-1");
  EXPECT_EQ(FileVersion(10, 0, 2, 300).ToString(), "10.0.2.300");
  EXPECT_LT(FileVersion(1, 2, 3, 4), FileVersion(1, 2, 3, 5));
  EXPECT_LT(FileVersion(1, 9, 9, 9), FileVersion(2, 0, 0, 0));
  EXPECT_GT(FileVersion(1, 10, 0, 0), FileVersion(1, 9, 0, 0));  // numbers, not text
  // An unset version has -1 in each part and therefore sorts below 0.0.0.0.
  EXPECT_LT(FileVersion(), FileVersion(0, 0, 0, 0));
  EXPECT_EQ(FileVersion(1, 2, 3, 4), FileVersion(1, 2, 3, 4));

  FileVersion copy;
  copy.Assign(FileVersion(4, 3, 2, 1));
  EXPECT_EQ(copy, FileVersion(4, 3, 2, 1));
  copy[2] = 7;
  EXPECT_EQ(copy[2], 7);
  EXPECT_EQ(copy.ToString(), "4.3.7.1");
}

TEST(FileVersionDeathTest, PartsOutsideTheFourStopTheProcess) {
  // The assertion log goes here, not beside the test program. The child is forked (the "fast"
  // style), so it writes into this process's folder, which this process removes: a child that ran
  // the test again ("threadsafe") would die with a folder of its own left behind.
  GTEST_FLAG_SET(death_test_style, "fast");
  Corvanta::Test::TempDir logs;
  // Declared after the folder, so the variable is restored before the folder it points to is
  // removed.
  const Corvanta::Test::ScopedEnvironment logFolder("CORVANTA_LOG_DIR", logs.c_str());
  const FileVersion version(1, 2, 3, 4);
  EXPECT_DEATH((void)version[-1], "index >= 0");
  EXPECT_DEATH((void)version[4], "index < Size\\(\\)");
}

TEST_F(FileVersionTest, OwnVersionComesFromTheBundleOrIsBuiltIn) {
  // The test program runs outside a bundle.
  EXPECT_EQ(GetOwnVersion(), kBuiltInVersion);
  // The addresses are compared, not the values: both calls have to return the same object.
  EXPECT_EQ(&GetOwnVersion(), &GetOwnVersion());  // read once and kept

  EXPECT_EQ(Internal::OwnVersionOf(temp.Path()), kBuiltInVersion);
  WriteInfoPlist(Bundle(), {{"CFBundleVersion", "3.1"}});
  EXPECT_EQ(Internal::OwnVersionOf(Bundle()), FileVersion(3, 1, 0, 0));
  WriteInfoPlist(Bundle(), {{"CFBundleName", "Game"}});
  // A dictionary without a version key gives the unset version. The built-in one is used only
  // where no dictionary can be read, as with the plain folder above.
  EXPECT_EQ(Internal::OwnVersionOf(Bundle()), FileVersion());
}

}  // namespace
}  // namespace Corvanta::Installer::Version
