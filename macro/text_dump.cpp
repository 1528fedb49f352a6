/*
 * Writes a macro's bytes as text that the assembler can turn back into the bytes that were read.
 * dumpMacro prints the title and then steps from command to command until the file ends, byte 0
 * comes, or a command cannot be read; dumpEnd notes where and why it stopped. For each command
 * dumpCommand walks the row's text layout with a Cursor, and dumpMacro goes on from the position
 * where that cursor stopped. Numbers are printed as stored, even a style index outside its table.
 */
#include <cstdio>
#include <string>

#include "macro/command_table.h"
#include "macro/field_reader.h"
#include "macro/macro_text.h"
#include "macro/style_names.h"
#include "macro/text_layout.h"
#include "macro/text_quote.h"

namespace macro {
namespace {

// Reads the bytes of one command's arguments as the readers would, keeping the
// values as stored.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    // Must not pass bytes.size(), or the subtraction in has would wrap around.
    std::size_t position;
    bool ok = true;
};

// Once a read has failed, ok stays false and later reads give 0 without moving. Callers can
// therefore read several values and test ok once at the end.
bool has(Cursor& c, std::uint64_t n)
{
    if (c.ok && c.bytes.size() - c.position < n)
        c.ok = false;
    return c.ok;
}

int byteAt(Cursor& c)
{
    if (!has(c, 1))
        return 0;
    return c.bytes[c.position++];
}

int wordAt(Cursor& c)
{
    if (!has(c, 2))
        return 0;
    // Low byte first: 2C 01 gives 300.
    int v = c.bytes[c.position] | c.bytes[c.position + 1] << 8;
    c.position += 2;
    return v;
}

// FF FF comes out as -1, which the assembler writes as FF FF again.
int signedWordAt(Cursor& c) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(wordAt(c))); }

void appendf(std::string& out, const char* format, auto... values)
{
    // Holds one short piece at a time; the longest, a cmyk colour, takes 21 characters. Names and
    // quoted strings are appended directly instead.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    out += buffer;
}

void dumpColor(Cursor& c, std::string& out)
{
    int t = byteAt(c);
    switch (colorSpaceFromByte(t)) {
    case 2: {
        // Read into variables first, because the order in which function arguments are evaluated
        // is not fixed and the bytes would get mixed up.
        int h = byteAt(c), s = byteAt(c), l = byteAt(c);
        appendf(out, "hsl(%d,%d,%d)", h, s, l);
        break;
    }
    case 3: {
        int r = byteAt(c), g = byteAt(c), b = byteAt(c);
        appendf(out, "rgb(%d,%d,%d)", r, g, b);
        break;
    }
    case 4: {
        int cy = byteAt(c), m = byteAt(c), y = byteAt(c), k = byteAt(c);
        appendf(out, "cmyk(%d,%d,%d,%d)", cy, m, y, k);
        break;
    }
    default: {
        // The high byte and a space byte other than 1 change nothing, but they are
        // part of the file and shown so that the text gives the bytes back.
        int word = wordAt(c);
        // The low byte is the gray value: a word of 0x0250 prints as gray(80,high=2).
        appendf(out, "gray(%d", word & 0xFF);
        if (word >> 8)
            appendf(out, ",high=%d", word >> 8);
        if (t != 1)
            appendf(out, ",space=%d", t);
        out += ')';
        break;
    }
    }
}

void dumpPoints(Cursor& c, std::string& out, int count, int values, bool signedPairs)
{
    // The whole array is checked before anything is printed, so a large count in a short file
    // stops here. 100 points with pressure need 600 bytes, 100 pairs need 400.
    if (signedPairs ? !has(c, std::uint64_t(count) * 4) : !has(c, std::uint64_t(count) * values * 2))
        return;
    out += '[';
    for (int i = 0; i < count; ++i) {
        // A new line after every eight points; the assembler skips line ends inside the brackets.
        if (i > 0)
            out += (i % 8 == 0) ? "\n    " : " ";
        out += '(';
        for (int v = 0; v < values; ++v)
            appendf(out, v ? ",%d" : "%d", signedWordAt(c));
        out += ')';
    }
    out += ']';
}

// One command's line, or false when its arguments are cut short.
bool dumpCommand(Cursor& c, const CommandDescriptor& row, std::string& out)
{
    // Built apart from `out`, so a command that is cut short leaves no partial line behind.
    std::string line(row.name);
    int pointCount = 0;
    int hasPressure = 0;
    for (const TextField& field : textLayout(row.row)) {
        // Not shown, since the assembler counts the points. The count and the pressure flag must
        // come before the points in the layout, because dumpPoints uses the values read so far.
        if (field.kind == FieldKind::PointCount) {
            pointCount = wordAt(c);
            continue;
        }
        line += ' ';
        line += field.name;
        line += '=';
        switch (field.kind) {
        case FieldKind::Byte:
        case FieldKind::Transparency: appendf(line, "%d", byteAt(c)); break;
        case FieldKind::Word: appendf(line, "%d", wordAt(c)); break;
        case FieldKind::HasPressure:
            hasPressure = byteAt(c);
            appendf(line, "%d", hasPressure);
            break;
        case FieldKind::Style: {
            int index = byteAt(c);
            appendf(line, "%d", index);
            // The name is the one the index really selects, so the assembler's check of index
            // against name passes.
            line += '(' + quoteText(styleNameFor(row.row, index)) + ')';
            break;
        }
        case FieldKind::String: {
            int n = byteAt(c);
            // On failure nothing is appended and ok is false, so the line is dropped below.
            if (has(c, static_cast<std::uint64_t>(n))) {
                line += quoteText({reinterpret_cast<const char*>(c.bytes.data() + c.position), static_cast<std::size_t>(n)});
                c.position += static_cast<std::size_t>(n);
            }
            break;
        }
        case FieldKind::Color: dumpColor(c, line); break;
        case FieldKind::BrushPoints: dumpPoints(c, line, pointCount, hasPressure ? 3 : 2, false); break;
        case FieldKind::PointPairs: dumpPoints(c, line, pointCount, 2, true); break;
        case FieldKind::PointCount: break;
        }
        if (!c.ok)
            return false;
    }
    out += line;
    out += '\n';
    return true;
}

std::string rowLabel(int byte)
{
    const CommandDescriptor* row = commandRow(byte);
    std::string label = "byte " + std::to_string(byte);
    if (row && !row->name.empty())
        label += " (" + std::string(row->name) + ")";
    return label;
}

void dumpEnd(std::string& out, std::size_t offset, std::size_t size, const std::string& why)
{
    out += "# end at offset " + std::to_string(offset) + ": " + why + "\n";
    // At the end of the file nothing is left over, so the second line is left out.
    if (offset < size)
        out += "# " + std::to_string(size - offset) + " bytes from there on are not read\n";
}

} // namespace

std::string dumpMacro(std::span<const std::uint8_t> bytes)
{
    std::string out = "# daubery macro, " + std::to_string(bytes.size()) + " bytes\n";
    std::size_t position = 0;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF) {
        // A header cut short is written with the length it claims, so that the
        // text gives its bytes back.
        if (bytes.size() < 3) {
            // Only the two mark bytes are there.
            out += "title length=none\n";
            dumpEnd(out, 2, bytes.size(), "the title header has no length byte");
            return out;
        }
        std::size_t n = bytes[2];
        // With length 5 and two bytes "TE" present this gives title "TE" length=5.
        if (bytes.size() < 3 + n) {
            out += "title " + quoteText({reinterpret_cast<const char*>(bytes.data() + 3), bytes.size() - 3}) +
                   " length=" + std::to_string(n) + "\n";
            dumpEnd(out, bytes.size(), bytes.size(),
                    "the title is cut short (" + std::to_string(n) + " bytes given, " +
                        std::to_string(bytes.size() - 3) + " present)");
            return out;
        }
        out += "title " + quoteText({reinterpret_cast<const char*>(bytes.data() + 3), n}) + "\n";
        position = 3 + n;
    }
    for (;;) {
        if (position >= bytes.size()) {
            dumpEnd(out, position, bytes.size(), "end of file");
            return out;
        }
        int byte = bytes[position];
        const CommandDescriptor* row = commandRow(byte);
        if (byte == 0) {
            dumpEnd(out, position, bytes.size(), "command byte 0 ends the macro");
            return out;
        }
        if (!row) {
            dumpEnd(out, position, bytes.size(), rowLabel(byte) + " names no command");
            return out;
        }
        if (row->form == BinaryForm::NoReader) {
            dumpEnd(out, position, bytes.size(), rowLabel(byte) + " has no reader");
            return out;
        }
        if (row->form == BinaryForm::TextOnly) {
            dumpEnd(out, position, bytes.size(), rowLabel(byte) + " has arguments only in the text form");
            return out;
        }
        // The cursor starts after the command byte, which is at most bytes.size().
        Cursor c{bytes, position + 1};
        if (!dumpCommand(c, *row, out)) {
            // The offset is that of the command byte, so the whole cut command counts among the
            // bytes not read.
            dumpEnd(out, position, bytes.size(),
                    rowLabel(byte) + " is cut short: its arguments end after " +
                        std::to_string(bytes.size() - position - 1) + " bytes");
            return out;
        }
        // A command without fields moves on by its one command byte, so the loop always makes
        // progress.
        position = c.position;
    }
}

} // namespace macro
