#include "discovery.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "console.h"
#include "progress.h"

namespace romdig {

namespace {

// Past this offset a scan stops to ask whether to go on.
constexpr std::int64_t typicalArea = 0xF0000;

// The continue question both scans ask once they leave the usual area.
class ContinueQuestion {
public:
    ContinueQuestion(Console& console, std::string_view question, bool answeredYes)
        : console_(console), question_(question), answeredYes_(answeredYes) {}

    bool continuing() const { return continuing_; }

    // Asks when due; returns false when the user said no.
    bool keepGoing(std::int64_t offset) {
        if (offset <= typicalArea || continuing_ || inputEnded_) return true;
        if (answeredYes_) {
            continuing_ = true;
            return true;
        }
        console_ << question_;
        const auto answer = console_.readChar();
        if (!answer) {
            // Nobody is left to answer: go on to the end without asking again.
            inputEnded_ = true;
            return true;
        }
        if (*answer == 'N' || *answer == 'n') return false;
        if (*answer == 'Y' || *answer == 'y') continuing_ = true;
        return true;
    }

private:
    Console& console_;
    std::string_view question_;
    bool answeredYes_;
    bool continuing_ = false;
    bool inputEnded_ = false;
};

constexpr std::string_view nameQuestion =
    "Scan has yielded no results in the typical detection area. This ROM most likely\n"
    "does not contain a name database.  There is a slight chance that it could be\n"
    "in the higher address ranges.  Continue scanning? (Y/N/y/n) ";

constexpr std::string_view tableQuestion =
    "Scan has yielded no results in the typical detection area. This ROM most likely\n"
    "does not contain an address database. There is a slight chance that it could be\n"
    "in the higher address ranges.  Continue scanning? (Y/N/y/n) ";

bool isNameCharacter(std::uint8_t c) { return c >= 0x30 && c <= 0x7E; }

// "makerom" at `offset` as an 8-byte window read in `order` would show it.
bool makeromAt(Bytes image, std::int64_t offset, ByteOrder order) {
    static constexpr std::string_view magic = "makerom";
    for (std::size_t i = 0; i < magic.size(); ++i) {
        if (viewByteAt(image, static_cast<std::uint64_t>(offset) + i, order) != std::uint8_t(magic[i]))
            return false;
    }
    return true;
}

// The start of "makerom" in the 8-byte window at `offset`. Windows do not overlap,
// so only the first two starts can hold all seven letters.
std::optional<std::uint32_t> makeromInWindow(Bytes image, std::int64_t offset, ByteOrder order) {
    const auto at = static_cast<std::uint64_t>(offset);
    const bool candidate = viewByteAt(image, at, order) == 'm' || viewByteAt(image, at + 1, order) == 'm';
    for (std::int64_t k = 0; candidate && k < 2; ++k) {
        if (makeromAt(image, offset + k, order)) return static_cast<std::uint32_t>(offset + k);
    }
    return std::nullopt;
}

// The names from `position` on; `stop` is set to the offset where the reading stopped.
std::vector<std::string> collectNames(Bytes image, ByteOrder order, std::uint32_t position, std::uint32_t& stop) {
    std::vector<std::string> names;
    std::string current;
    const std::int64_t end = static_cast<std::int64_t>(image.size()) - 1;  // the last byte is never read
    std::int64_t offset = position;
    for (; offset < end; ++offset) {
        const std::uint8_t c = viewByteAt(image, static_cast<std::uint64_t>(offset), order);
        if (isNameCharacter(c)) {
            current.push_back(static_cast<char>(c));
        } else if (c == 0) {
            if (!current.empty() && current != "makerom") names.push_back(current);
            current.clear();
        } else {
            if (!current.empty()) names.push_back(current);
            break;
        }
    }
    stop = static_cast<std::uint32_t>(std::max<std::int64_t>(offset, position));
    return names;
}

// The big-endian word that readRomBytes(image, offset, 4, order) holds, without
// building a byte string for each of the millions of words a scan reads.
std::uint32_t readRomWord(Bytes image, std::int64_t offset, ByteOrder order) {
    std::uint8_t b[4];
    if (order == ByteOrder::wordSwapped) {
        for (int i = 0; i < 4; ++i) b[i] = viewByteAt(image, static_cast<std::uint64_t>(offset + i), order);
        return readBigEndian32(b);
    }
    for (int i = 0; i < 4; ++i) {
        const std::int64_t at = offset + i;
        b[i] = at >= 0 && at < static_cast<std::int64_t>(image.size()) ? image[static_cast<std::size_t>(at)] : 0;
    }
    if (order == ByteOrder::pairSwapped) {
        std::swap(b[0], b[1]);
        std::swap(b[2], b[3]);
    }
    return readBigEndian32(b);
}

}  // namespace

NameDatabase scanNameDatabase(Bytes image, ByteOrder order, Console& console, ProgressBar& bar,
                              bool continueUnasked) {
    NameDatabase result;
    const auto size = static_cast<std::uint32_t>(image.size());
    const std::int64_t end = static_cast<std::int64_t>(image.size()) - 8;
    ContinueQuestion question(console, nameQuestion, continueUnasked);
    bar.restart();
    for (std::int64_t offset = 0; offset < end; offset += 8) {
        if (const auto at = makeromInWindow(image, offset, order)) {
            result.found = true;
            result.position = *at;
            break;
        }
        if (question.continuing()) bar.updateScan(offset, size);
        if (!question.keepGoing(offset)) break;
    }
    if (question.continuing()) bar.erase();
    if (!result.found) return result;

    console.detail() << "Object name database located in ROM image.  Scanning...\n";
    result.names = collectNames(image, order, result.position, result.end);
    console.detail() << "Scan complete.  Resulting size of database: " << std::int64_t(result.names.size()) << "\n";
    return result;
}

namespace {

// What makeromInWindow finds first over a big-endian image, by looking at each 'k'
// (rarer than 'm' in text) and then applying the window rule: a start at most one
// byte into an 8-byte window that the scan reads.
std::optional<std::uint32_t> firstMakeromBigEndian(Bytes image) {
    static constexpr std::string_view magic = "makerom";
    constexpr std::size_t kAt = 2;
    if (image.size() < 9) return std::nullopt;
    // The last window starts at size - 9, so a start lies at size - 8 at most.
    const std::size_t lastStart = image.size() - 8;
    const std::uint8_t* const base = image.data();
    for (std::size_t from = kAt; from <= lastStart + kAt;) {
        const auto* k = static_cast<const std::uint8_t*>(std::memchr(base + from, 'k', lastStart + kAt + 1 - from));
        if (!k) return std::nullopt;
        const auto at = static_cast<std::size_t>(k - base) - kAt;
        const bool inWindow = at % 8 == 1 || (at % 8 == 0 && at + 9 <= image.size());
        if (inWindow && std::memcmp(base + at, magic.data(), magic.size()) == 0) return static_cast<std::uint32_t>(at);
        from = at + kAt + 1;
    }
    return std::nullopt;
}

}  // namespace

NameDatabase findNameDatabase(Bytes image, ByteOrder order) {
    NameDatabase result;
    if (order == ByteOrder::bigEndian) {
        if (const auto at = firstMakeromBigEndian(image)) {
            result.found = true;
            result.position = *at;
            result.names = collectNames(image, order, *at, result.end);
        }
        return result;
    }
    const std::int64_t end = static_cast<std::int64_t>(image.size()) - 8;
    for (std::int64_t offset = 0; offset < end; offset += 8) {
        if (const auto at = makeromInWindow(image, offset, order)) {
            result.found = true;
            result.position = *at;
            result.names = collectNames(image, order, *at, result.end);
            break;
        }
    }
    return result;
}

FileTable scanFileTable(Bytes image, ByteOrder order, std::uint32_t start, Console& console, ProgressBar& bar,
                        bool continueUnasked) {
    FileTable table;
    const auto size = static_cast<std::int64_t>(image.size());
    ContinueQuestion question(console, tableQuestion, continueUnasked);
    bar.restart();
    std::int64_t tableStart = -1;
    for (std::int64_t offset = start; offset < size - 8; offset += 16) {
        if (startsFileTable(image, offset, order)) {
            tableStart = offset;
            break;
        }
        if (question.continuing()) bar.updateScan(offset, static_cast<std::uint32_t>(size));
        if (!question.keepGoing(offset)) break;
    }
    if (question.continuing()) bar.erase();
    if (tableStart < 0) return table;

    console.detail() << "Address database located in ROM image.  Scanning...\n";
    table = readFileTable(image, order, static_cast<std::uint32_t>(tableStart));
    console.detail() << "Scan complete.  Resulting size of database: " << std::int64_t(table.size()) << "\n";
    return table;
}

FileTable readFileTable(Bytes image, ByteOrder order, std::uint32_t tableStart) {
    FileTable table;
    const auto size = static_cast<std::int64_t>(image.size());
    // The row that begins exactly 16 bytes before the end is not read.
    for (std::int64_t offset = tableStart; offset < size - 16; offset += 16) {
        const FileTableRow row = readTableRow(image, offset, order);
        if (row.start == 0) break;
        table.colRawAddress.push_back(row.start);
        table.colRawLength.push_back(row.end - row.start);
        table.colRealAddress.push_back(row.storedStart);
        table.colRealLength.push_back(row.storedEnd != 0 ? row.storedEnd - row.storedStart : row.end - row.start);
    }
    return table;
}

FileTableRow readTableRow(Bytes image, std::int64_t offset, ByteOrder order) {
    return {readRomWord(image, offset, order), readRomWord(image, offset + 4, order),
            readRomWord(image, offset + 8, order), readRomWord(image, offset + 12, order)};
}

bool startsFileTable(Bytes image, std::int64_t offset, ByteOrder order) {
    // A row that reaches past the end of the image never matches.
    if (offset < 0 || offset + 16 > static_cast<std::int64_t>(image.size())) return false;
    const std::uint32_t w1 = readRomWord(image, offset, order);
    return w1 != 0 && w1 == readRomWord(image, offset + 8, order) && readRomWord(image, offset + 12, order) == 0;
}

std::optional<std::uint32_t> findFileTable(Bytes image, ByteOrder order, std::uint32_t start) {
    const auto size = static_cast<std::int64_t>(image.size());
    for (std::int64_t offset = start; offset < size - 8; offset += 16) {
        if (startsFileTable(image, offset, order)) return static_cast<std::uint32_t>(offset);
    }
    return std::nullopt;
}

}  // namespace romdig
