#pragma once
// A per-user registry with typed values and subkeys, kept in a text file of the
// registry export format. Every value keeps its type number and its raw bytes, so a
// hand-made value (an 8-byte binary, a DWORD where a string is expected) survives a
// rewrite unchanged.
//
// The text form read: a header ("REGEDIT4" or "Windows Registry Editor Version
// 5.00"), key lines "[path]" and "[-path]", value lines "name"="text",
// "name"=dword:xxxxxxxx, "name"=hex:.. and "name"=hex(N):.. (continued over lines
// with a trailing backslash), "name"=- and @ for the unnamed value, ';' comments,
// blank lines, LF or CRLF, UTF-8 or UTF-16LE with its byte-order mark. Written:
// REGEDIT4, UTF-8, LF.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Value types by their registry numbers; any other number is kept as it is.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
    std::string name; // empty for the unnamed value
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
};

struct RegistryKey {
    std::string path;                  // full path as written, "HKEY_CURRENT_USER\Software\..."
    std::vector<RegistryValue> values; // in index order: the order of the file, new ones last
    // Position in `values` by name, letters folded to lower case; kept by the
    // functions below, so that a key of many values is read and changed in linear time.
    std::unordered_map<std::string, std::size_t> valueIndex;
};

struct RegistryStore {
    std::vector<RegistryKey> keys; // in the order of the file, new ones last
    // Position in `keys` by path, letters folded to lower case; kept as for values.
    std::unordered_map<std::string, std::size_t> keyIndex;
};

struct RegistryParseError {
    int line = 0; // 1-based line of the text
    std::string message;
};

struct ParsedRegistry {
    RegistryStore store;                   // everything that could be read
    std::vector<RegistryParseError> errors; // lines that could not; empty for a clean file
    bool comments = false;                  // the text has ';' comment lines, which a rewrite drops
};

// Parses the bytes of a file. Never fails: what cannot be read is listed in errors
// and skipped. Bounded by the input: no input makes it loop or allocate beyond a
// small multiple of its size.
ParsedRegistry parseRegistryText(std::span<const std::uint8_t> bytes);
// The REGEDIT4 text of the store; parsing it gives the same store back.
std::string formatRegistryText(const RegistryStore& store);

// Names of keys and values compare without regard to the case of ASCII letters.
bool registryNamesEqual(std::string_view a, std::string_view b);

// The line-based text of registry and profile files: lines split at '\n' (a final
// line without one counts, an empty tail does not), and a line or a part of one
// without its leading blanks and tabs and its trailing blanks, tabs and '\r'.
std::vector<std::string_view> splitLines(std::string_view text);
std::string_view trimBlanks(std::string_view s);

RegistryKey* findKey(RegistryStore& store, std::string_view path);
const RegistryKey* findKey(const RegistryStore& store, std::string_view path);
// The key of that path, appended when missing.
RegistryKey& createKey(RegistryStore& store, std::string_view path);
// Removes the key and every key below it.
void deleteKeyTree(RegistryStore& store, std::string_view path);

const RegistryValue* findValue(const RegistryKey& key, std::string_view name);
// Replaces the value of that name (keeping its place) or appends it.
void setValue(RegistryKey& key, std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data);
void deleteValue(RegistryKey& key, std::string_view name);

// What identifies the state of a file on disk, to notice that another process
// rewrote it.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp fileStamp(const std::string& path);

enum class RegistryLoad {
    Missing,          // no file: an empty store
    Loaded,           // parsed in full
    LoadedWithErrors, // some lines could not be read: the rest is in the store
    Unreadable,       // the file exists but cannot be read: an empty store, never written over
};

// The store of one file, reloaded when the file changes and rewritten atomically.
struct RegistryFile {
    std::string path;
    RegistryStore store;
    RegistryLoad state = RegistryLoad::Missing;
    std::vector<RegistryParseError> errors; // of the last load
    FileStamp stamp;                         // of the file as last read or written
    // The bytes of a file that could not be parsed in full: written to a backup
    // beside it before the first rewrite, so that nothing of it is ever lost.
    // So are the bytes of a file with comments, which the rewrite cannot keep.
    std::vector<std::uint8_t> unparsedOriginal;
    bool backUpBeforeRewrite = false;
    std::string backupPath; // set once the backup was made
    std::string lastError;  // why the last save wrote nothing; empty after a save that worked
};

// Reads `file.path` into the store.
RegistryLoad loadRegistryFile(RegistryFile& file);
// Reads the file again when it changed on disk since it was last read or written;
// true when it did.
bool refreshRegistryFile(RegistryFile& file);
// Writes the store: a temporary file beside it, flushed and renamed over the old
// one, so readers see the old file or the new one and never a part. The folder is
// made (mode 0700) when missing. A file that could not be parsed, or that holds
// comments, is first copied
// to "<path>.bak" (or ".bak.2", ... when that exists); when the copy fails, or the
// file could not be read at all, nothing is written. 0 when nothing was written.
[[nodiscard]] int saveRegistryFile(RegistryFile& file);
// Where the backup of a file that could not be parsed goes (or went): the first of
// "<path>.bak", "<path>.bak.2", ... that does not exist; empty when none is free.
std::string registryBackupPath(const RegistryFile& file);

} // namespace platform
