// The settings file: the registry export text, typed values kept byte for byte, and
// the file that is rewritten atomically and never thrown away.

#include "platform/file_replace.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands the text over as raw bytes without copying it. Several tests pass a temporary string and
// read the result afterwards, so the parsed store must own its data.
platform::ParsedRegistry parse(const std::string& text)
{
    return platform::parseRegistryText(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery";

std::string withKey(const std::string& lines)
{
    std::string text = "REGEDIT4\n\n[";
    text += kKey;
    text += "]\n";
    text += lines;
    return text;
}

// One value line as it stands in the file and the value it must become. `data` holds the stored
// bytes, so quoted text includes its closing zero.
struct AcceptedLine {
    const char* line;
    const char* name;
    std::uint32_t type;
    Bytes data;
};

TEST(RegistryText, AcceptedValueLines)
{
    // A dword is stored low byte first, whatever the number of digits: 0000abcd becomes CD AB 00
    // 00. Quoted text gains a closing zero, while the hex forms store just the bytes listed, even
    // for the text type hex(1). The number in hex(...) is itself hexadecimal, and `@` stands for
    // the value with the empty name.
    const AcceptedLine cases[] = {
        {"\"iPercent\"=dword:00000032", "iPercent", platform::kRegDword, {0x32, 0, 0, 0}},
        {"\"a\"=dword:FFFFFFFF", "a", platform::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"\"a\"=dword:1", "a", platform::kRegDword, {1, 0, 0, 0}},
        {"\"a\"=DWORD:0000abcd", "a", platform::kRegDword, {0xCD, 0xAB, 0, 0}},
        {"\"MacroName\"=\"Evening Lake\"", "MacroName", platform::kRegSz,
         {'E', 'v', 'e', 'n', 'i', 'n', 'g', ' ', 'L', 'a', 'k', 'e', 0}},
        {"\"p\"=\"C:\\\\Art\\\\x.bcm\"", "p", platform::kRegSz, {'C', ':', '\\', 'A', 'r', 't', '\\', 'x', '.', 'b', 'c', 'm', 0}},
        {"\"q\\\"uote\"=\"say \\\"hi\\\"\"", "q\"uote", platform::kRegSz, {'s', 'a', 'y', ' ', '"', 'h', 'i', '"', 0}},
        {"\"e\"=\"\"", "e", platform::kRegSz, {0}},
        {"\"b\"=hex:01,02,ff", "b", platform::kRegBinary, {1, 2, 0xFF}},
        {"\"b\"=hex:", "b", platform::kRegBinary, {}},
        {"\"b\"=hex: 01 , 2 ,", "b", platform::kRegBinary, {1, 2}},
        {"\"odd\"=hex(4):01,02", "odd", 4, {1, 2}},
        {"\"s\"=hex(1):41,00,42,00", "s", platform::kRegSz, {'A', 0, 'B', 0}},
        {"\"t\"=hex(7fffffff):aa", "t", 0x7FFFFFFF, {0xAA}},
        {"@=\"default\"", "", platform::kRegSz, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
        {"  \"spaced\" = dword:00000002  ", "spaced", platform::kRegDword, {2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = parse(withKey(std::string(c.line) + "\n"));
        EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors[0].message);
        // This has to be an ASSERT, because keys[0] is used straight after it.
        ASSERT_EQ(parsed.store.keys.size(), 1u);
        const auto* value = platform::findValue(parsed.store.keys[0], c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->name, c.name);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
}

TEST(RegistryText, RejectedLinesAreListedAndSkipped)
{
    // Each line must cost one error and nothing else. The lines starting with '[' are the
    // exception, since they also change which key the following values belong to.
    const char* cases[] = {
        "\"a\"=dword:123456789",   // nine digits
        "\"a\"=dword:",            // none
        "\"a\"=dword:12g4",        // not hex
        "\"a\"=hex:123",           // three digits in a byte
        "\"a\"=hex:01,,02",        // an empty byte
        "\"a\"=hex(zz):01",        // no type number
        "\"a\"=hex(4:01",          // unclosed type
        "\"a\"=\"open",            // unclosed text
        "\"a\"=\"text\" junk",     // something after the text
        "\"a\"",                   // no '='
        "\"a\"=word:1",            // unknown form
        "\"unclosed=dword:1",      // unclosed name
        "just words",
        "[HKEY_CURRENT_USER\\Unclosed",
        "[]",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        // The bad line is put between two good values, which shows whether reading goes on after
        // it and whether earlier values are kept.
        auto parsed = parse(withKey(std::string("\"before\"=dword:00000001\n") + line + "\n\"after\"=dword:00000002\n"));
        // A broken key line also leaves the value after it without a key.
        bool keyLine = line[0] == '[';
        // For a broken key line the second error is the "after" value: the reader does not fall
        // back to the key that was open before, so that value has nowhere to go.
        ASSERT_EQ(parsed.errors.size(), keyLine ? 2u : 1u);
        // Three lines from withKey and the "before" value come first, which makes the bad line
        // number 5.
        EXPECT_EQ(parsed.errors[0].line, 5);
        ASSERT_FALSE(parsed.store.keys.empty());
        const auto& key = parsed.store.keys[0];
        EXPECT_NE(platform::findValue(key, "before"), nullptr);
        EXPECT_EQ(platform::findValue(key, "after") != nullptr, !keyLine);
    }
}

TEST(RegistryText, HeadersCommentsLineEndsAndContinuations)
{
    // Mixes CRLF and bare LF on purpose, also after the backslash that continues a hex value. The
    // blanks that indent a continued line are not part of the data.
    auto parsed = parse("Windows Registry Editor Version 5.00\r\n"
                        "; a comment\r\n"
                        "\r\n"
                        "[hkey_current_user\\software\\quenvale\\festovia\\daubery]\r\n"
                        "\"long\"=hex:01,02,\\\r\n"
                        "  03,04,\\\n"
                        "  05\r\n"
                        "\"next\"=dword:00000007\r\n");
    EXPECT_TRUE(parsed.errors.empty());
    // The file spells the key in lower case and kKey does not, so this also checks that key lookup
    // ignores case; "LONG" below does the same for value names.
    const auto* key = platform::findKey(parsed.store, kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(platform::findValue(*key, "LONG")->data, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(platform::findValue(*key, "next")->data, (Bytes{7, 0, 0, 0}));

    // Trailing separators and the blanks before them name the same key.
    auto trailing = parse("REGEDIT4\n[HKEY_CURRENT_USER\\X \t\\\\]\n");
    ASSERT_EQ(trailing.store.keys.size(), 1u);
    EXPECT_EQ(trailing.store.keys[0].path, "HKEY_CURRENT_USER\\X");

    auto headless = parse("[HKEY_CURRENT_USER\\X]\n\"a\"=dword:1\n");
    ASSERT_EQ(headless.errors.size(), 1u);
    EXPECT_EQ(headless.errors[0].line, 1);
    EXPECT_NE(platform::findKey(headless.store, "HKEY_CURRENT_USER\\X"), nullptr);
}

TEST(RegistryText, DeletionsApplyInOrder)
{
    // The steps are: set a and b, remove a, create MacroList and Other, then remove MacroList
    // under a different letter case. After a removal line no key is open, so "orphan" is an error
    // rather than a value of Other, the last key opened.
    auto parsed = parse(std::string("REGEDIT4\n[") + kKey + "]\n\"a\"=dword:1\n\"b\"=dword:2\n\"a\"=-\n[" + kKey +
                        "\\MacroList]\n\"x\"=dword:1\n[" + kKey + "\\Other]\n[-" + kKey +
                        "\\macrolist]\n\"orphan\"=dword:1\n");
    ASSERT_EQ(parsed.errors.size(), 1u); // the value after a deleted key has no key
    const auto* key = platform::findKey(parsed.store, kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(platform::findValue(*key, "a"), nullptr);
    EXPECT_NE(platform::findValue(*key, "b"), nullptr);
    EXPECT_EQ(platform::findKey(parsed.store, std::string(kKey) + "\\MacroList"), nullptr);
    EXPECT_NE(platform::findKey(parsed.store, std::string(kKey) + "\\Other"), nullptr);
}

TEST(RegistryText, AFileOfManyKeysValuesAndRemovalsReadsInLinearTime)
{
    // 60,000 keys, each removed again by a later line, and 60,000 values in one key,
    // half of them removed: a lookup or removal that walks the whole store made
    // this take minutes. A generous bound; the reading itself takes a fraction of a
    // second even under the sanitizers.
    constexpr int kCount = 60000;
    std::string text = withKey("");
    for (int i = 0; i < kCount; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    // Removes the even-numbered values, naming them with a capital V so that the fast lookup has
    // to ignore case as well.
    for (int i = 0; i < kCount; i += 2)
        text += "\"V" + std::to_string(i) + "\"=-\n";
    for (int i = 0; i < kCount; ++i) {
        const std::string path = std::string(kKey) + "\\Piece " + std::to_string(i);
        text += "[" + path + "]\n\"Selected\"=dword:1\n";
        // Every third key is removed directly after it is written, so removals are mixed in with
        // additions.
        if (i % 3 == 0)
            text += "[-" + path + "]\n";
    }
    // The steady clock is not moved by changes to the system time, which could otherwise spoil the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    auto parsed = parse(text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_TRUE(parsed.errors.empty());
    const auto* key = platform::findKey(parsed.store, kKey);
    ASSERT_NE(key, nullptr);
    // The odd-numbered values remain, 30,000 of them. The first must be v1, because removals may
    // not disturb the order of what is left.
    EXPECT_EQ(key->values.size(), static_cast<std::size_t>(kCount / 2));
    EXPECT_EQ(key->values.front().name, "v1");
    // Indexes 0, 3, 6 and so on up to 59,997 are removed, which is (60000 + 2) / 3 = 20,000 keys.
    // With the key from withKey, 1 + 60,000 - 20,000 = 40,001 stay.
    EXPECT_EQ(parsed.store.keys.size(), 1u + kCount - (kCount + 2) / 3);
    EXPECT_EQ(platform::findKey(parsed.store, std::string(kKey) + "\\piece 3"), nullptr);
    EXPECT_NE(platform::findKey(parsed.store, std::string(kKey) + "\\piece 4"), nullptr);
}

TEST(RegistryText, Utf16FileWithByteOrderMark)
{
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\"
                          u"Daubery\\Garten]\r\n\"MacroName\"=\"Gärten\"\r\n";
    // FF FE marks little-endian UTF-16, so the loop below must write the low byte of each unit
    // first.
    Bytes bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    auto parsed = platform::parseRegistryText(bytes);
    EXPECT_TRUE(parsed.errors.empty());
    const auto* key = platform::findKey(parsed.store, std::string(kKey) + "\\Garten");
    ASSERT_NE(key, nullptr);
    // The store keeps text as UTF-8: the single unit 00E4 for ä comes out as the two bytes C3 A4,
    // followed by the closing zero.
    EXPECT_EQ(platform::findValue(*key, "MacroName")->data, (Bytes{'G', 0xC3, 0xA4, 'r', 't', 'e', 'n', 0}));
}

TEST(RegistryText, EveryValueSurvivesARewriteByteForByte)
{
    platform::RegistryStore store;
    auto& key = platform::createKey(store, kKey);
    Bytes longBinary(100);
    // The product is cut to a byte, so the values wrap round: index 36 gives 252 and index 37
    // gives 259 - 256 = 3.
    for (std::size_t i = 0; i < longBinary.size(); ++i)
        longBinary[i] = static_cast<std::uint8_t>(i * 7);
    // The values are named v0, v1 and so on by their position here, and the text checks below rely
    // on v0, v2, v5 and v6. Add new cases at the end, or those names shift.
    const std::pair<std::uint32_t, Bytes> values[] = {
        {platform::kRegDword, {1, 2, 3, 4}},
        {platform::kRegDword, {1, 2}},                            // short dword
        {platform::kRegBinary, {1, 2, 3, 4, 5, 6, 7, 8}},         // 8 bytes
        {platform::kRegBinary, {}},
        {platform::kRegBinary, longBinary},                       // wrapped over lines
        {platform::kRegSz, {'a', '"', '\\', 'b', 0}},             // escapes
        {platform::kRegSz, {'a', 0, 'b', 0}},                     // a zero inside
        {platform::kRegSz, {'n', 'o', 'z', 'e', 'r', 'o'}},       // no terminating zero
        {platform::kRegSz, {'l', 'i', 'n', 'e', '\n', 0}},        // a line end inside
        {platform::kRegSz, {}},
        {platform::kRegExpandSz, {'%', 'H', 0}},
        {99, {9}},
    };
    int n = 0;
    for (const auto& [type, data] : values)
        platform::setValue(key, std::string(1, 'v').append(std::to_string(n++)), type, data);
    // The value name is a path with quotes in it, so names must be escaped on writing just as text
    // data is.
    platform::setValue(platform::createKey(store, std::string(kKey) + "\\MacroList"), "/home/a \"b\"/x.bcm",
                       platform::kRegDword, Bytes{1, 0, 0, 0});

    std::string text = platform::formatRegistryText(store);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the header.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    // The bytes 01 02 03 04 are a little-endian number, hence the reversed digits 04030201.
    EXPECT_NE(text.find("\"v0\"=dword:04030201\n"), std::string::npos);
    EXPECT_NE(text.find("\"v2\"=hex:01,02,03,04,05,06,07,08\n"), std::string::npos);
    EXPECT_NE(text.find("\"v5\"=\"a\\\"\\\\b\"\n"), std::string::npos);
    // A zero inside the text cannot be shown in quotes, so the value falls back to hex with its
    // type number, which keeps both type and bytes.
    EXPECT_NE(text.find("\"v6\"=hex(1):61,00,62,00\n"), std::string::npos);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.errors.empty());
    // Keys and values are compared by index, so their order has to survive too. The ASSERTs on the
    // counts keep the indexing below within bounds.
    ASSERT_EQ(parsed.store.keys.size(), store.keys.size());
    for (std::size_t k = 0; k < store.keys.size(); ++k) {
        ASSERT_EQ(parsed.store.keys[k].values.size(), store.keys[k].values.size());
        for (std::size_t v = 0; v < store.keys[k].values.size(); ++v) {
            SCOPED_TRACE(store.keys[k].values[v].name);
            EXPECT_EQ(parsed.store.keys[k].values[v].name, store.keys[k].values[v].name);
            EXPECT_EQ(parsed.store.keys[k].values[v].type, store.keys[k].values[v].type);
            EXPECT_EQ(parsed.store.keys[k].values[v].data, store.keys[k].values[v].data);
        }
    }
}

TEST(RegistryText, NamesIgnoreLetterCaseAndKeepTheirPlace)
{
    platform::RegistryStore store;
    auto& key = platform::createKey(store, kKey);
    platform::setValue(key, "First", platform::kRegDword, Bytes{1, 0, 0, 0});
    platform::setValue(key, "Second", platform::kRegDword, Bytes{2, 0, 0, 0});
    // Setting a name that differs only in case changes the existing value: the data becomes 3, but
    // the first spelling and the position stay.
    platform::setValue(key, "FIRST", platform::kRegDword, Bytes{3, 0, 0, 0});
    ASSERT_EQ(key.values.size(), 2u);
    EXPECT_EQ(key.values[0].name, "First");
    EXPECT_EQ(key.values[0].data[0], 3);
    // Comparing addresses shows that createKey returned the key already there and did not add a
    // second one.
    EXPECT_EQ(&platform::createKey(store, "hkey_current_user\\SOFTWARE\\quenvale\\festovia\\daubery"), &key);
}

// Gives each test a private folder under the system's temporary folder. SetUp only clears it and
// does not create it, so tests that need the folder make it themselves, and the first test can
// check that saving does.
struct RegistryFileTest : ::testing::Test {
    std::filesystem::path folder;
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Leftovers from an
        // earlier process with the same id are cleared on the next line.
        folder = std::filesystem::temp_directory_path() / ("daubery-registry-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    // A file that cannot be opened reads as an empty string, so a missing backup shows up as a
    // mismatch with the expected text.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::string& path, const std::string& text)
    {
        // The unnamed stream is closed at the end of this statement, so the text has been handed
        // to the file before the test goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Lists the whole folder, so a forgotten temporary or an extra backup makes the comparison
    // fail. The names are sorted because directory iteration has no fixed order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RegistryFileTest, MissingFileGivesEmptyStoreAndFirstSaveMakesFolder)
{
    platform::RegistryFile f;
    f.path = file("sub/settings.reg");
    // A missing file is a normal start, not a failure: the store is empty and can be filled and
    // saved at once.
    EXPECT_EQ(platform::loadRegistryFile(f), platform::RegistryLoad::Missing);
    platform::setValue(platform::createKey(f.store, kKey), "iMacroNum", platform::kRegDword, Bytes{2, 0, 0, 0});
    ASSERT_TRUE(platform::saveRegistryFile(f));
    // The new settings folder must be open to its owner only (0700). The mask leaves out special
    // bits such as set-group-id, which a folder may inherit from its parent.
    EXPECT_EQ(std::filesystem::status(folder / "sub").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    platform::RegistryFile again;
    again.path = f.path;
    EXPECT_EQ(platform::loadRegistryFile(again), platform::RegistryLoad::Loaded);
    EXPECT_EQ(platform::findValue(*platform::findKey(again.store, kKey), "iMacroNum")->data[0], 2);
    std::filesystem::path sub = folder / "sub";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1); // no temporary left
}

TEST_F(RegistryFileTest, UnparsableFileIsBackedUpBeforeTheFirstRewrite)
{
    std::filesystem::create_directories(folder);
    // One good line and one that cannot be read. The rewrite can hold only what was parsed, so the
    // backup is the one place where the broken line survives.
    const std::string original = withKey("\"iPercent\"=dword:00000032\n\"broken\"=dword:xyz\n");
    write(file("settings.reg"), original);
    // With the first backup name already taken, the new backup has to choose another and leave the
    // older one alone.
    write(file("settings.reg.bak"), "an older backup");
    platform::RegistryFile f;
    f.path = file("settings.reg");
    EXPECT_EQ(platform::loadRegistryFile(f), platform::RegistryLoad::LoadedWithErrors);
    EXPECT_EQ(f.errors.size(), 1u);
    EXPECT_NE(platform::findValue(*platform::findKey(f.store, kKey), "iPercent"), nullptr);
    platform::setValue(platform::createKey(f.store, kKey), "iMacroNum", platform::kRegDword, Bytes{1, 0, 0, 0});
    ASSERT_TRUE(platform::saveRegistryFile(f));
    EXPECT_EQ(f.backupPath, file("settings.reg.bak.2"));
    // The backup must equal the user's file byte for byte; it is not text formatted anew from the
    // store.
    EXPECT_EQ(read(file("settings.reg.bak.2")), original);
    EXPECT_EQ(read(file("settings.reg.bak")), "an older backup");
    EXPECT_NE(read(file("settings.reg")).find("\"iPercent\"=dword:00000032"), std::string::npos);
    // Later rewrites of the now clean file make no further backups.
    ASSERT_TRUE(platform::saveRegistryFile(f));
    EXPECT_EQ(names(), (std::vector<std::string>{"settings.reg", "settings.reg.bak", "settings.reg.bak.2"}));
}

TEST_F(RegistryFileTest, AFileWithCommentsIsBackedUpBeforeTheFirstRewrite)
{
    // A rewrite cannot keep comments; the file as the user wrote it stays beside it.
    std::filesystem::create_directories(folder);
    const std::string original = withKey("; the percentage I like\n\"iPercent\"=dword:00000032\n");
    write(file("settings.reg"), original);
    platform::RegistryFile f;
    f.path = file("settings.reg");
    // Comments are not errors, so the result is a plain Loaded, yet the first save still has to
    // make a backup. The need for one therefore cannot be judged by the load result alone.
    EXPECT_EQ(platform::loadRegistryFile(f), platform::RegistryLoad::Loaded);
    platform::setValue(platform::createKey(f.store, kKey), "iMacroNum", platform::kRegDword, Bytes{1, 0, 0, 0});
    ASSERT_TRUE(platform::saveRegistryFile(f));
    EXPECT_EQ(read(file("settings.reg.bak")), original);
    // After the first save the file holds only what the program wrote, so a second save must not
    // add settings.reg.bak.2.
    ASSERT_TRUE(platform::saveRegistryFile(f));
    EXPECT_EQ(names(), (std::vector<std::string>{"settings.reg", "settings.reg.bak"}));
}

TEST_F(RegistryFileTest, UnreadableFileIsNeverWrittenOver)
{
    // A folder where the file should be: it cannot be read, nor replaced.
    std::filesystem::create_directories(folder / "settings.reg" / "inside");
    platform::RegistryFile f;
    f.path = file("settings.reg");
    EXPECT_EQ(platform::loadRegistryFile(f), platform::RegistryLoad::Unreadable);
    // Puts something in the store, so that the refused save is not merely a case of having nothing
    // to write.
    platform::createKey(f.store, kKey);
    EXPECT_FALSE(platform::saveRegistryFile(f));
    EXPECT_TRUE(std::filesystem::exists(folder / "settings.reg" / "inside"));
}

TEST_F(RegistryFileTest, ChangesByAnotherWriterAreSeen)
{
    std::filesystem::create_directories(folder);
    write(file("settings.reg"), withKey("\"iMacroNum\"=dword:00000001\n"));
    platform::RegistryFile f;
    f.path = file("settings.reg");
    platform::loadRegistryFile(f);
    // With the file untouched since loading, a refresh must report no change.
    EXPECT_FALSE(platform::refreshRegistryFile(f));
    // The new text is longer and arrives by rename as a different file, as an atomic rewrite would
    // deliver it. The two versions therefore differ in more than their times, which could be equal
    // on a coarse clock.
    write(file("settings.reg.new"), withKey("\"iMacroNum\"=dword:00000005\n\"extra\"=dword:00000001\n"));
    std::filesystem::rename(file("settings.reg.new"), file("settings.reg"));
    EXPECT_TRUE(platform::refreshRegistryFile(f));
    // The refresh has to reload the store as well as report the change.
    EXPECT_EQ(platform::findValue(*platform::findKey(f.store, kKey), "iMacroNum")->data[0], 5);
}

TEST_F(RegistryFileTest, ReplaceFileFailsCleanlyWhenTheFolderIsMissing)
{
    Bytes data{1, 2, 3};
    // Unlike saveRegistryFile, which makes its folder, replaceFile has to fail when the folder is
    // not there.
    EXPECT_FALSE(platform::replaceFile(file("missing/x"), data));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::replaceFile(file("x"), data));
    EXPECT_EQ(read(file("x")), std::string("\x01\x02\x03"));
    // A successful replacement leaves just the target and no temporary file beside it.
    EXPECT_EQ(names(), (std::vector<std::string>{"x"}));
}

} // namespace

namespace {

// Compares exactly, including the order of keys and values and the letter case of names, so it is
// stricter than the lookups. The sizes are checked before the elements, which keeps the indexing
// in range.
bool sameStore(const platform::RegistryStore& a, const platform::RegistryStore& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        if (a.keys[k].path != b.keys[k].path || a.keys[k].values.size() != b.keys[k].values.size())
            return false;
        for (std::size_t v = 0; v < a.keys[k].values.size(); ++v) {
            const auto& x = a.keys[k].values[v];
            const auto& y = b.keys[k].values[v];
            if (x.name != y.name || x.type != y.type || x.data != y.data)
                return false;
        }
    }
    return true;
}

// Damaged copies of a real file: whatever survives the parse writes out as a file
// that parses cleanly to the same store.
TEST(RegistryText, DamagedFilesParseAndWhatSurvivesRoundTrips)
{
    // The starting text has one of most forms: dword, continued hex, escaped text, a numbered
    // type, the default value, a key removal and a value named by a path. Damage can so reach many
    // branches of the reader.
    std::string valid = withKey("\"iMacroNum\"=dword:00000002\n\"Bin\"=hex:01,02,\\\n  03\n\"Name\"=\"a \\\"b\\\" \\\\ c\"\n"
                                "\"Odd\"=hex(7):41,00,00\n@=\"x\"\n[-HKEY_CURRENT_USER\\Gone]\n"
                                "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\MacroList]\n"
                                "\"/art/a.bcm\"=dword:00000001\n");
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run makes the same damage and a failure can be
    // repeated. The unsigned arithmetic wraps by definition, and the result is bits 16 to 30 of
    // the seed, from 0 to 32767.
    auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 2000; ++round) {
        std::string text = valid;
        int edits = 1 + static_cast<int>(next() % 8);
        // Makes 1 to 8 edits, but stops once the text is empty, since the remainder by text.size()
        // would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = next() % text.size();
            switch (next() % 4) {
            case 0: text[at] = static_cast<char>(next() & 0xFF); break;
            // An erase of 1 to 5 bytes may reach past the end; std::string then removes only what
            // is there.
            case 1: text.erase(at, 1 + next() % 5); break;
            // The literal has 12 characters that mean something to the format or may upset it, and
            // index 12 is its closing zero. The remainder by 13 thus stays inside the array, and a
            // zero byte is twice as likely as the others.
            case 2: text.insert(at, 1, "\"\\[]=,:\n\r\0@-"[next() % 13]); break;
            case 3: text.resize(at); break;
            }
        }
        SCOPED_TRACE(text);
        // Errors in this first parse are expected and not checked. Only the text written from the
        // surviving store has to be free of them.
        auto parsed = parse(text);
        auto again = parse(platform::formatRegistryText(parsed.store));
        ASSERT_TRUE(again.errors.empty()) << again.errors[0].message;
        ASSERT_TRUE(sameStore(parsed.store, again.store));
    }
}

} // namespace
