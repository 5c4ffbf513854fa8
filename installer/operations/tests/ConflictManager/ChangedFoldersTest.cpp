// The folders a commit flushes after its moves: each move's two folders, by the name they have
// after every later move of them or of a folder above them.
#include <gtest/gtest.h>

#include "ConflictManager/Commit/CommitInternal.h"

namespace Corvanta::Installer {
namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;

struct ChangedFoldersCase {
  const char* name;
  Moves moves;
  std::vector<std::string> folders;
};

class ChangedFolders : public ::testing::TestWithParam<ChangedFoldersCase> {};

TEST_P(ChangedFolders, FollowTheLaterMoves) {
  EXPECT_EQ(Commit::ChangedFolders(GetParam().moves), GetParam().folders);
}

INSTANTIATE_TEST_SUITE_P(
    Commit, ChangedFolders,
    ::testing::Values(
        ChangedFoldersCase{"FilesStayInTheirFolders",
                           {{"/p/a/x.temp", "/p/a/x"}, {"/p/b/y.temp", "/p/c/y"}},
                           {"/p/a", "/p/a", "/p/b", "/p/c"}},
        // A new folder made under its temporary name, then renamed into place after its files.
        ChangedFoldersCase{"ALaterFolderMoveRenamesTheEarlierOnes",
                           {{"/p/n.temp/x.temp", "/p/n.temp/x"}, {"/p/n.temp/s/y.temp", "/p/n.temp/s/y"},
                            {"/p/n.temp", "/p/n"}},
                           {"/p/n", "/p/n", "/p/n/s", "/p/n/s", "/p", "/p"}},
        ChangedFoldersCase{"AnEarlierFolderMoveDoesNot",
                           {{"/p/n.temp", "/p/n"}, {"/p/n.temp/x.temp", "/p/n.temp/x"}},
                           {"/p", "/p", "/p/n.temp", "/p/n.temp"}},
        // The second move's source is the first one's new name: both apply, in order.
        ChangedFoldersCase{"MovesOfMovesChain",
                           {{"/p/a/x.temp", "/p/a/x"}, {"/p/a", "/p/b"}, {"/p/b", "/q/c"}},
                           {"/q/c", "/q/c", "/p", "/p", "/p", "/q"}},
        // The earliest later move wins, whether it names the folder or one above it.
        ChangedFoldersCase{"TheFolderAndAFolderAboveItMoveInTurn",
                           {{"/p/a/b/x.temp", "/p/a/b/x"}, {"/p/a", "/p/z"}, {"/p/z/b", "/p/w"}, {"/p/a/b", "/p/v"}},
                           {"/p/w", "/p/w", "/p", "/p", "/p/z", "/p", "/p/a", "/p"}},
        // "/p/a" is no folder above "/p/ab".
        ChangedFoldersCase{"ANameThatOnlyStartsTheSameIsNoFolderAbove",
                           {{"/p/ab/x.temp", "/p/ab/x"}, {"/p/a", "/p/z"}},
                           {"/p/ab", "/p/ab", "/p", "/p"}}),
    [](const ::testing::TestParamInfo<ChangedFoldersCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvanta::Installer
