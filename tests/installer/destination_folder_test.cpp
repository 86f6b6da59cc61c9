// The commit journal of the installation folder: a commit stopped half way is completed by the
// next TDestinationFolder made for that folder, never through a link; a journal that does not
// read is kept as a copy and nothing of it is done.
#include "installer/commit_journal.h"
#include "installer/destination_folder.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// An installation whose commit stopped after its first rename: `Zentova` is new, the other two
// are old with their new bytes staged beside them, and the journal lists all three.
std::vector<TCommitStep> StoppedCommit(const std::string& destination)
{
    const std::vector<TCommitStep> steps{{"Zentova", ".Zentova.zentova-new"},
                                         {"static/LoadingRes.refc", "static/.LoadingRes.refc.zentova-new"},
                                         {"subroutines/wmsend", "subroutines/.wmsend.zentova-new"}};
    WriteAll(destination + "Zentova", "new program");
    WriteAll(destination + "static/LoadingRes.refc", "old pictures");
    WriteAll(destination + steps[1].temporary, "new pictures");
    WriteAll(destination + "subroutines/wmsend", "old helper");
    WriteAll(destination + steps[2].temporary, "new helper");
    WriteAll(destination + "dynamic/DAT.dynamic", "sales");
    WriteAll(destination + kCommitJournalName, CommitJournalImage(steps));
    return steps;
}

TEST(CommitJournalTest, TheNextRunCompletesAStoppedCommitButNeverThroughALink)
{
    {
        TTestFolder folder;
        const std::string destination = folder / "pos/";
        StoppedCommit(destination);
        TDestinationFolder completed(destination);
        EXPECT_EQ(Contents(destination), (std::map<std::string, std::string>{{"Zentova", "new program"},
                                                                              {"static/LoadingRes.refc", "new pictures"},
                                                                              {"subroutines/wmsend", "new helper"},
                                                                              {"dynamic/DAT.dynamic", "sales"}}));
    }
    {
        // A folder of the journal replaced by a link to outside: the outside is left alone and
        // the journal stays for a run after the link is gone.
        TTestFolder folder;
        const std::string destination = folder / "pos/";
        StoppedCommit(destination);
        WriteAll(folder / "outside/LoadingRes.refc", "outside");
        WriteAll(folder / "outside/.LoadingRes.refc.zentova-new", "outside new");
        fs::remove_all(destination + "static");
        fs::create_symlink(folder / "outside", destination + "static");
        const auto before = Contents(folder.Path());
        try {
            TDestinationFolder refused(destination);
            ADD_FAILURE() << "completed through a link";
        } catch (const EInstallWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Refused to install into " + destination
                                                     + "static/: it is a link to another place. Remove the link "
                                                       "and run Setup again.");
        }
        auto after = Contents(folder.Path());
        EXPECT_EQ(after["outside/LoadingRes.refc"], "outside");
        EXPECT_EQ(after["outside/.LoadingRes.refc.zentova-new"], "outside new");
        EXPECT_TRUE(after.count(std::string("pos/") + kCommitJournalName));
    }
}

TEST(CommitJournalTest, AJournalThatDoesNotReadIsKeptAsACopyAndNothingOfItIsDone)
{
    const struct {
        const char* label;
        std::function<std::string(const std::string& journal)> spoil;
        size_t offset;
    } cases[] = {
        {"cut in its last step", [](const std::string& journal) { return journal.substr(0, journal.size() - 30); },
         132},
        {"a name changed", [](const std::string& journal) { return std::string(journal).replace(30, 1, "X"); }, 164},
        {"a step leading out, checksum whole",
         [](const std::string&) {
             return CommitJournalImage({{"Zentova", ".Zentova.zentova-new"},
                                        {"../outside/a.refc", "../outside/.a.refc.zentova-new"}});
         },
         54},
        {"a temporary that is not the target's",
         [](const std::string&) { return CommitJournalImage({{"Zentova", "static/.LoadingRes.refc.zentova-new"}}); },
         25},
    };
    for (const auto& c : cases) {
        TTestFolder folder;
        const std::string destination = folder / "pos/";
        StoppedCommit(destination);
        const std::string journal = c.spoil(ReadFileBytes(destination + kCommitJournalName));
        WriteFileBytes(destination + kCommitJournalName, journal);
        WriteAll(destination + kCommitJournalName + ".damaged", "an earlier copy");
        auto expected = Contents(folder.Path());
        expected.erase(std::string("pos/") + kCommitJournalName);
        expected[std::string("pos/") + kCommitJournalName + ".damaged-2"] = journal;
        try {
            TDestinationFolder refused(destination);
            ADD_FAILURE() << c.label << ": used";
        } catch (const EInstallWriteError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The record of an unfinished installation " + destination + kCommitJournalName
                          + " is damaged at byte " + std::to_string(c.offset) + ", so Setup did not use it; it is kept as "
                          + destination + kCommitJournalName + ".damaged-2. Run Setup again to install the program whole.")
                << c.label;
        }
        EXPECT_EQ(Contents(folder.Path()), expected) << c.label;
    }
}

} // namespace
} // namespace zentova
