// The shipper's own files: its settings (with the check of who may read them), its cursor and
// the shipping state the shop's screen shows.
#include "../store/scratch_folder.h"

#include "chain/ship_settings.h"
#include "chain/ship_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zentova::testing {
namespace {

// The text mixes spaced and unspaced '=', a comment line, and a value with inner spaces, which
// must be kept as given.
const char* const kSettingsText = "# the north shop\nshop = north\ndata_folder = /srv/north/dynamic\n"
                                  "state_folder=/var/lib/zentova-ship/north/\ncentral.host = db.example\n"
                                  "central.sslmode = verify-full\ncentral.password = s e c\nbatch = 500\n";

TEST(ShipSettings, ReadsTheShopTheFoldersAndTheConnection)
{
    // A trailing slash is added to the data folder. The state folder already has one, and the
    // central.* keys lose their prefix in the connection map.
    const TShipSettings settings = ParseShipSettings(kSettingsText, "ship.conf");
    EXPECT_EQ(settings.shopId, "north");
    EXPECT_EQ(settings.dataFolder, "/srv/north/dynamic/");
    EXPECT_EQ(settings.stateFolder, "/var/lib/zentova-ship/north/");
    EXPECT_EQ(settings.batchSize, 500u);
    EXPECT_EQ(settings.connection, (std::map<std::string, std::string>{
                                       {"host", "db.example"}, {"password", "s e c"}, {"sslmode", "verify-full"}}));
}

// Each text must be refused with a message containing its fragment. A parse that succeeds counts
// as a failure, and so does any other exception, which escapes uncaught.
TEST(ShipSettings, RefusesWhatItDoesNotKnow)
{
    struct TCase {
        const char* text;
        const char* fault;
    };
    const TCase cases[] = {
        {"shop north\n", "line 1"},
        {"shop = North\n", "shop's name"},
        {"central.options = -c statement_timeout=0\n", "\"central.options\""},
        {"central.service = x\n", "\"central.service\""},
        {"batch = 0\n", "above 0"},
        {"batch = lots\n", "above 0"},
        {"colour = blue\n", "\"colour\""},
    };
    for (const TCase& test : cases) {
        try {
            ParseShipSettings(test.text, "ship.conf");
            ADD_FAILURE() << test.text;
        } catch (const EShipSettingsError& error) {
            EXPECT_NE(error.Message().find(test.fault), std::string::npos) << error.Message();
        }
    }
}

// Modes 0600 and 0400 are accepted. Any group or other bit, whether read (0640, 0604) or write
// (0620), is refused.
TEST(ShipSettings, TheFileMustBeReadableByItsOwnerAlone)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + "ship.conf";
    WriteFileBytes(path, kSettingsText);
    struct TCase {
        mode_t mode;
        bool accepted;
    };
    for (const TCase test : {TCase{0600, true}, TCase{0400, true}, TCase{0640, false}, TCase{0604, false},
                             TCase{0620, false}}) {
        ::chmod(path.c_str(), test.mode);
        if (test.accepted) {
            EXPECT_EQ(ReadShipSettings(path).shopId, "north") << std::oct << test.mode;
        } else {
            EXPECT_THROW(ReadShipSettings(path), EShipSettingsError) << std::oct << test.mode;
        }
    }
    // A link is not the file, whatever it points at.
    ::chmod(path.c_str(), 0600);
    const std::string link = folder.Path() + "link.conf";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // The link points at a file that was just accepted with mode 0600, yet reading through the
    // link is still refused.
    EXPECT_THROW(ReadShipSettings(link), EShipSettingsError);
}

TEST(ShipState, TheCursorAndTheStatusReadBackAsWritten)
{
    TScratchFolder folder;
    // A folder with no cursor file reads as no cursor.
    EXPECT_FALSE(ReadShipCursor(folder.Path(), "DAT"));
    TShipCursor cursor;
    cursor.inode = 77;
    // The offset is above 32 bits, the key is negative and the number is above INT32_MAX, so none
    // of them may pass through a narrower type on the round trip.
    cursor.offset = 123456789012;
    cursor.lastStart = 123456788000;
    cursor.lastKey = -5;
    cursor.lastNumber = 4000000000u;
    cursor.generation = 3;
    cursor.passComplete = true;
    cursor.recordsShipped = 1000000;
    WriteShipCursor(folder.Path(), "DAT", cursor);
    EXPECT_EQ(ReadShipCursor(folder.Path(), "DAT"), cursor);
    // A cursor cut short (a disk that lost its end) is none: the file is shipped again whole.
    WriteFileBytes(folder.Path() + "DAT.cursor", "inode=77\noffset=12");
    EXPECT_FALSE(ReadShipCursor(folder.Path(), "DAT"));

    TShipStatus status;
    status.lastShipped = 46000.5;
    status.recordsBehind = 3;
    status.behindSince = 46000.25;
    // The newline in the error comes back as a space, so the whole message reads back as one line.
    status.lastError = "could not connect to server:\nConnection refused";
    status.lastErrorAt = 46000.75;
    status.updatedAt = 46000.8;
    WriteShipStatus(folder.Path(), status);
    TShipStatus expected = status;
    expected.lastError = "could not connect to server: Connection refused";
    EXPECT_EQ(ReadShipStatus(folder.Path()), expected);
}

TEST(ShipState, TheScreensTextSaysWhenHowFarBehindAndTheError)
{
    // Without a status file, the text says the shipper is not running on this computer.
    EXPECT_EQ(ShipStatusText(std::nullopt, 46001), "Shipping to the head office: not running on this computer.");
    TShipStatus status;
    status.lastShipped = 46000.5;
    status.updatedAt = 46000.5;
    EXPECT_EQ(ShipStatusText(status, 46001), "Last shipped: 2025-12-09 12:00:00\nUp to date.");
    status.recordsBehind = 12;
    // behindSince is set 90/1440 of a day before "now", so the text reports 90 minute(s).
    status.behindSince = 46001 - 90.0 / 1440;
    status.lastError = "Connection refused";
    status.lastErrorAt = 46000.75;
    EXPECT_EQ(ShipStatusText(status, 46001),
              "Last shipped: 2025-12-09 12:00:00\nBehind: 12 record(s), the oldest from 90 minute(s) ago.\n"
              "Last error (2025-12-09 18:00:00): Connection refused");
}

} // namespace
} // namespace zentova::testing
