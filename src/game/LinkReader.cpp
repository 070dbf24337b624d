/*
 * Turns a plugin's byte stream into LinkEvents. Read splits the bytes at newlines, carries an
 * unfinished line over between calls in partial, and discards an over-long line up to its next
 * newline. TakeLine checks the greeting first and parses each later line with ParseReport. Every
 * rejected line passes through Drop, which records a quoted problem and counts it, and that count
 * decides when the reader asks to hang up.
 */
#include "game/LinkReader.h"

#include "common/WireText.h"
#include "game/LinkProtocol.h"

#include <QFile>
#include <array>
#include <climits>

namespace {

// A plugin that keeps sending lines Vantor can't read is broken or not a plugin: after this many,
// it is cut off rather than filling the console.
constexpr int kMaxDropped = 10;
// The longest part of a bad line that is copied into a problem.
constexpr qsizetype kQuotedBytes = 60;

// The start of an untrusted line, fit for the console: control bytes are shown as '?'.
QByteArray Quote(QByteArrayView line) {
    QByteArray text = line.first(qMin(line.size(), kQuotedBytes)).toByteArray();
    for (char& byte : text) {
        if (uchar(byte) < 0x20 || uchar(byte) == 0x7f)
            byte = '?';
    }
    // Example: a 100-byte line keeps its first 60 bytes, with each control byte shown as '?', and
    // is wrapped in quotes with "..." before the closing one.
    return '"' + text + (line.size() > kQuotedBytes ? "...\"" : "\"");
}

bool HasControlBytes(QByteArrayView line) {
    // Tabs and carriage returns count as control bytes, so a line ending in CR LF is dropped.
    for (const char byte : line) {
        if (uchar(byte) < 0x20 || uchar(byte) == 0x7f)
            return true;
    }
    return false;
}

// A plain decimal number, an optional minus and up to ten digits, within min..max.
bool ParseNumber(QByteArrayView text, qint64 min, qint64 max, qint64& value) {
    const QByteArrayView digits = text.startsWith('-') ? text.sliced(1) : text;
    // Allowing at most ten digits keeps toLongLong within qint64. A lone '-', an empty field, a
    // '+' sign or a space fails before conversion.
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    for (const char byte : digits) {
        if (byte < '0' || byte > '9')
            return false;
    }
    value = text.toLongLong();
    return value >= min && value <= max;
}

// "X Y Z F": the game keeps x and y in 16 unsigned bits, z in 8 signed bits, the map in a byte.
bool ParsePosition(QByteArrayView text, LinkEvent& event) {
    struct Field {
        qint64 min;
        qint64 max;
    };
    constexpr std::array<Field, 4> fields{{{0, 65535}, {0, 65535}, {-128, 127}, {0, 255}}};
    std::array<qint64, 4> values{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const qsizetype space = text.indexOf(' ');
        const bool last = i + 1 == fields.size();
        // Exactly one space must separate the fields: each of the first three needs a following
        // space and the last must have none. So "1 2 3", "1 2 3 4 " and any double space, which
        // leaves an empty field, all fail.
        if ((space < 0) != last)
            return false;
        if (!ParseNumber(last ? text : text.first(space), fields[i].min, fields[i].max, values[i]))
            return false;
        text = last ? QByteArrayView() : text.sliced(space + 1);
    }
    event.position = {int32_t(values[0]), int32_t(values[1]), int32_t(values[2])};
    event.facet = int(values[3]);
    return true;
}

// Words without arguments.
struct BareWord {
    const char* word;
    LinkEvent::Kind kind;
};
constexpr std::array<BareWord, 3> kBareWords{{
    {LinkProtocol::kConnected, LinkEvent::Kind::Connected},
    {LinkProtocol::kDisconnected, LinkEvent::Kind::Disconnected},
    {LinkProtocol::kClosing, LinkEvent::Kind::Closing},
}};

// One line after the greeting; false when it doesn't read as its word demands.
bool ParseReport(QByteArrayView line, LinkEvent& event) {
    const qsizetype space = line.indexOf(' ');
    const QByteArrayView word = space < 0 ? line : line.first(space);
    const QByteArrayView argument = space < 0 ? QByteArrayView() : line.sliced(space + 1);
    for (const BareWord& bare : kBareWords) {
        if (word == bare.word) {
            event.kind = bare.kind;
            // A bare word that carries an argument fails even though kind is already set; the
            // caller drops the line.
            return space < 0;
        }
    }
    if (word == LinkProtocol::kPosition) {
        event.kind = LinkEvent::Kind::Position;
        return ParsePosition(argument, event);
    }
    if (word == LinkProtocol::kProcessId) {
        event.kind = LinkEvent::Kind::ProcessId;
        qint64 id = 0;
        // A process id must be 1 or more and fit in an int.
        if (!ParseNumber(argument, 1, INT_MAX, id))
            return false;
        event.processId = quint32(id);
        return true;
    }
    if (word == LinkProtocol::kShard || word == LinkProtocol::kFolder) {
        event.kind = word == LinkProtocol::kShard ? LinkEvent::Kind::Shard : LinkEvent::Kind::Folder;
        // A folder is a file name in the system's encoding; a shard name is shown like server text.
        event.text = event.kind == LinkEvent::Kind::Folder ? QFile::decodeName(argument.toByteArray())
                                                           : DecodeWireText(argument.toByteArray());
        // Shard and folder need a non-empty argument.
        return !argument.isEmpty();
    }
    return false;
}

} // namespace

LinkInput LinkReader::Read(QByteArrayView bytes) {
    LinkInput input;
    // Stops once a line asks to hang up; the remaining bytes are never examined.
    while (!bytes.isEmpty() && !input.hangUp) {
        const qsizetype newline = bytes.indexOf('\n');
        const QByteArrayView piece = newline < 0 ? bytes : bytes.first(newline);
        bytes = newline < 0 ? QByteArrayView() : bytes.sliced(newline + 1);
        // While skipping, bytes are discarded until a newline ends the over-long line.
        if (skippingLongLine) {
            skippingLongLine = newline < 0;
        } else if (size_t(partial.size() + piece.size()) + 1 > LinkProtocol::kMaxLine) {
            Drop("a line longer than " + QByteArray::number(qulonglong(LinkProtocol::kMaxLine)) +
                     " bytes: " + Quote(partial + piece.toByteArray()),
                 input);
            partial.clear();
            skippingLongLine = newline < 0;
        } else {
            // A piece without a newline stays in partial until a later Read completes it.
            partial += piece;
            if (newline >= 0) {
                TakeLine(partial, input);
                partial.clear();
            }
        }
    }
    return input;
}

void LinkReader::TakeLine(QByteArrayView line, LinkInput& input) {
    if (!greeted) {
        const QByteArrayView greeting = LinkProtocol::kGreeting;
        qint64 version = 0;
        // The greeting word, a space and at least one character of version are required. Any
        // failure before the greeting hangs up at once instead of counting as a drop.
        if (!line.startsWith(greeting) || line.size() < greeting.size() + 2 || line[greeting.size()] != ' ' ||
            !ParseNumber(line.sliced(greeting.size() + 1), 0, INT_MAX, version)) {
            input.problems << "it did not greet as the plugin does: " + Quote(line);
            input.hangUp = true;
        } else if (version != LinkProtocol::kVersion) {
            input.problems << "it speaks version " + QByteArray::number(version) +
                                  " of the link and this Vantor speaks version " +
                                  QByteArray::number(LinkProtocol::kVersion) +
                                  ": install the plugin that came with this Vantor";
            input.hangUp = true;
        } else {
            greeted = true;
            input.events << LinkEvent(); // a Greeting
        }
        return;
    }
    LinkEvent event;
    // Control bytes are checked before parsing, so none can reach event text.
    if (HasControlBytes(line))
        Drop("a line with control bytes: " + Quote(line), input);
    else if (!ParseReport(line, event))
        Drop("a line it can't read: " + Quote(line), input);
    else
        input.events << event;
}

void LinkReader::Drop(const QByteArray& reason, LinkInput& input) {
    input.problems << "dropped " + reason;
    // dropped is never reset, so the limit counts bad lines over the whole connection, however
    // many good lines come between them.
    if (++dropped >= kMaxDropped) {
        input.problems << "too many lines that can't be read: hanging up";
        input.hangUp = true;
    }
}
