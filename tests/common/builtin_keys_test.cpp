/*
 * Checks the key file: settings written by KeyFileText read back through ReadKeyFile, names absent
 * from a file keep the values passed in as defaults, and malformed lines or a missing file throw
 * EKeyFileError. Without a key file, the network text and the container and resource keys must
 * match what BuiltInKeySettings gives.
 */
#include "common/builtin_keys.h"
#include "common/stream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zentova {
namespace {

class KeyFileTest : public ::testing::Test {
protected:
    // Every call overwrites the same file in the fixture's temporary folder, which QTemporaryDir
    // removes when the fixture ends; the fixed name is what the error test searches for.
    std::string Write(const std::string& text)
    {
        const std::string path = m_folder.path().toStdString() + "/zentova.keys";
        WriteFileBytes(path, text);
        return path;
    }
    QTemporaryDir m_folder;
};

TEST_F(KeyFileTest, WrittenSettingsReadBackAndMissingNamesKeepDefaults)
{
    TKeySettings chosen{0x1122334455667788ull, {1, 2, 3, 4, 5, 6, 7, 8}, 0x8877665544332211ull,
                        {9, 10, 11, 12, 13, 14, 15, 16}, "ABCDEFGH12"};
    // The built-in settings are passed as defaults, so each field must come from the file to equal
    // the chosen value.
    const TKeySettings read = ReadKeyFile(Write(KeyFileText(chosen)), BuiltInKeySettings());
    EXPECT_EQ(read.containerKey, chosen.containerKey);
    EXPECT_EQ(read.defaultSalt, chosen.defaultSalt);
    EXPECT_EQ(read.resourceKey, chosen.resourceKey);
    EXPECT_EQ(read.resourceSalt, chosen.resourceSalt);
    EXPECT_EQ(read.networkKeyBase, chosen.networkKeyBase);

    // The comment line is skipped and only the network name is set; the checks below show other
    // fields keep the defaults.
    const TKeySettings partial = ReadKeyFile(Write("# only the network\nnetwork = 0123456789\n"), BuiltInKeySettings());
    EXPECT_EQ(partial.networkKeyBase, "0123456789");
    EXPECT_EQ(partial.containerKey, BuiltInKeySettings().containerKey);
    EXPECT_EQ(partial.resourceSalt, BuiltInKeySettings().resourceSalt);
}

TEST_F(KeyFileTest, BadLinesNameTheFileAndLine)
{
    const char* bad[] = {
        "container = 12345\n",              // too few digits
        "salt = 00112233445566ZZ\n",        // not hexadecimal
        "network = short\n",                // not 10 characters
        "network = abcdefghij\n",           // lower case
        "\ncolour = 0011223344556677\n",    // unknown name
        "container 0011223344556677\n",     // no '='
    };
    // Each text must throw; reaching ADD_FAILURE means it was accepted. The message quotes the
    // path, so the file name is followed by a closing quote and then the line.
    for (const char* text : bad) {
        try {
            ReadKeyFile(Write(text), BuiltInKeySettings());
            ADD_FAILURE() << text;
        } catch (const EKeyFileError& error) {
            EXPECT_NE(std::string(error.what()).find("zentova.keys\", line "), std::string::npos) << error.what();
        }
    }
    // A file that does not exist throws too, rather than falling back to the defaults.
    EXPECT_THROW(ReadKeyFile(m_folder.path().toStdString() + "/missing.keys", BuiltInKeySettings()), EKeyFileError);
}

TEST(BuiltInKeysTest, WithoutAKeyFileTheBuiltInValuesAreUsed)
{
    // Tests run from the build folder, where no key file lies beside the program.
    const TKeySettings builtIn = BuiltInKeySettings();
    EXPECT_EQ(NetworkKeyBaseText(), builtIn.networkKeyBase);
    EXPECT_EQ(NetworkKeyBaseText().size(), 10u);
    EXPECT_EQ(TAlignmentKey().Salt(), builtIn.defaultSalt);

    TAlignmentKey container(builtIn.defaultSalt);
    container.SetKey64(builtIn.containerKey);
    // Keys are compared by their offsets; the last check shows the two built-in keys differ.
    EXPECT_EQ(ContainerKey().Offsets(), container.Offsets());
    TAlignmentKey resource(builtIn.resourceSalt);
    resource.SetKey64(builtIn.resourceKey);
    EXPECT_EQ(ResourceKey().Offsets(), resource.Offsets());
    EXPECT_NE(ResourceKey().Offsets(), ContainerKey().Offsets());
}

} // namespace
} // namespace zentova
