/*
 * Runs the info command: the image is opened once and describeImage collects header fields, boot
 * code kind and CRC, stored and computed checksum words, file table and name database from the
 * big-endian bytes, and hashes from the stored bytes, into one ImageInfo. That record is printed
 * either as aligned text lines or as a JSON object. Both printers go through uncheckedReason, so a
 * checksum is called matching or different only when the header, the kind and the computed words
 * are all there. Absent parts show as "(missing)" or "not found" in text and as null in JSON.
 */
#include "info.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "command_image.h"
#include "decompressor.h"
#include "digest.h"
#include "discovery.h"

namespace romdig {
namespace {

std::string_view kindName(const ImageInfo& info) { return info.kind ? cicKindName(*info.kind) : "unknown"; }

// Why the stored words were not compared, or nothing when they were.
std::optional<std::string_view> uncheckedReason(const ImageInfo& info) {
    // The checks run in this order, so the first missing piece is the one named; computedChecksum
    // can be absent with a known kind only when computeHeaderChecksum yields nothing, reported as
    // a short image.
    if (!info.storedChecksum) return "no header";
    if (!info.kind) return "unknown boot code";
    if (!info.computedChecksum) return "image shorter than 0x101000 bytes";
    return std::nullopt;
}

nlohmann::json checksumJson(const std::optional<HeaderChecksum>& words) {
    // Absent words become JSON null, not an empty array.
    if (!words) return nullptr;
    return nlohmann::json::array({upperHex8(words->first), upperHex8(words->second)});
}

}  // namespace

ImageInfo describeImage(std::string path, Bytes stored, std::optional<ByteOrder> order, Bytes bigEndian) {
    ImageInfo info;
    info.path = std::move(path);
    info.order = order;
    // The size is that of the stored bytes, the file as read.
    info.size = stored.size();
    info.header = readHeaderFields(bigEndian);
    info.bootCodeCrc = bootCodeCrc(bigEndian);
    // Detection runs on the big-endian view; for an unknown order that view is the stored bytes as
    // they are.
    info.kind = detectCicKind(bigEndian);
    info.storedChecksum = storedHeaderChecksum(bigEndian);
    // The checksum is computed only with a detected kind; there is no --cic here.
    if (info.kind) info.computedChecksum = computeHeaderChecksum(bigEndian, *info.kind);
    if (const auto table = findLayoutTable(bigEndian))
        info.table = ImageInfo::Table{table->offset, table->rows.size(), table->compressedRows, table->absentRows};
    // The name database is searched in the big-endian view, so its order is given as big endian.
    if (const NameDatabase names = findNameDatabase(bigEndian, ByteOrder::bigEndian); names.found)
        info.names = ImageInfo::Names{names.position, names.names.size()};
    // The hashes are over the stored bytes, not the converted view, so they match a hash of the
    // file itself.
    const ImageDigests digests = digestImage(stored);
    info.md5 = digests.md5;
    info.sha1 = digests.sha1;
    return info;
}

void printImageInfo(const ImageInfo& info, std::ostream& out) {
    constexpr std::string_view missing = "(missing)";
    out << "Image:          " << info.path << "\n";
    out << "Byte order:     " << byteOrderName(info.order) << "\n";
    out << "Size:           " << info.size << " bytes\n";
    if (info.header) {
        out << "Title:          " << info.header->title << "\n";
        out << "Game code:      " << info.header->gameCode << "\n";
        out << "Region:         " << info.header->region << " (" << regionName(info.header->region) << ")\n";
        // unsigned{} makes the revision print as a number rather than as a character.
        out << "Revision:       " << unsigned{info.header->revision} << "\n";
    } else {
        // The labels are still printed, so the lines keep the same order and alignment with or
        // without a header.
        for (const char* label : {"Title:          ", "Game code:      ", "Region:         ", "Revision:       "})
            out << label << missing << "\n";
    }
    out << "Boot code:      " << kindName(info);
    if (info.bootCodeCrc) out << " (CRC-32 " << lowerHex8(*info.bootCodeCrc) << ")";
    out << "\n";
    out << "Checksum:       ";
    if (info.storedChecksum) {
        out << upperHex8(info.storedChecksum->first) << " " << upperHex8(info.storedChecksum->second);
        // Only when uncheckedReason gives nothing are both stored and computed words set, so the
        // dereferences below have values.
        if (const auto reason = uncheckedReason(info))
            out << " (not checked: " << *reason << ")";
        else if (*info.storedChecksum == *info.computedChecksum)
            out << " (matches)";
        else
            out << " (differs: computed " << upperHex8(info.computedChecksum->first) << " "
                << upperHex8(info.computedChecksum->second) << ")";
        out << "\n";
    } else {
        out << missing << "\n";
    }
    out << "File table:     ";
    if (info.table)
        out << "at 0x" << upperHex8(info.table->offset) << ", " << info.table->rows << " rows, "
            << info.table->compressedRows << " compressed, " << info.table->absentRows << " without data\n";
    else
        out << "not found\n";
    out << "Name database:  ";
    if (info.names)
        out << "at 0x" << upperHex8(info.names->offset) << ", " << info.names->count << " names\n";
    else
        out << "not found\n";
    out << "MD5:            " << info.md5 << "\n";
    out << "SHA-1:          " << info.sha1 << "\n";
}

void printImageInfoJson(const ImageInfo& info, std::ostream& out) {
    using nlohmann::json;
    json j;
    j["image"] = info.path;
    // The order becomes its short name, z64, v64 or n64, and an unknown order becomes null.
    j["byte_order"] = info.order ? json(info.order == ByteOrder::bigEndian     ? "z64"
                                        : info.order == ByteOrder::pairSwapped ? "v64"
                                                                               : "n64")
                                 : json(nullptr);
    j["size"] = info.size;
    j["title"] = info.header ? json(info.header->title) : json(nullptr);
    j["game_code"] = info.header ? json(info.header->gameCode) : json(nullptr);
    // The region letter goes out as a one-character string.
    j["region"] = info.header ? json(std::string(1, info.header->region)) : json(nullptr);
    j["region_name"] = info.header ? json(regionName(info.header->region)) : json(nullptr);
    j["revision"] = info.header ? json(info.header->revision) : json(nullptr);
    j["boot_code"] = {{"kind", info.kind ? json(cicKindName(*info.kind)) : json(nullptr)},
                      {"crc32", info.bootCodeCrc ? json(lowerHex8(*info.bootCodeCrc)) : json(nullptr)}};
    // `matches` is true or false only when the comparison was made, otherwise null, following the
    // same reasons as the text output.
    const bool checked = !uncheckedReason(info);
    j["checksum"] = {{"stored", checksumJson(info.storedChecksum)},
                     {"computed", checksumJson(info.computedChecksum)},
                     {"matches", checked ? json(*info.storedChecksum == *info.computedChecksum) : json(nullptr)}};
    j["file_table"] = info.table ? json{{"offset", info.table->offset},
                                        {"rows", info.table->rows},
                                        {"compressed_rows", info.table->compressedRows},
                                        {"absent_rows", info.table->absentRows}}
                                 : json(nullptr);
    j["name_database"] =
        info.names ? json{{"offset", info.names->offset}, {"names", info.names->count}} : json(nullptr);
    j["md5"] = info.md5;
    j["sha1"] = info.sha1;
    // File names need not be UTF-8: bytes that are not become U+FFFD rather than an error.
    out << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    const auto image = CommandImage::open(options.image, err);
    if (!image) return 2;
    // Unlike the writing commands, an unknown byte order is not refused; the image is described as
    // stored.
    const ImageInfo info = describeImage(options.image, image->stored(), image->order(), image->bigEndian());
    if (options.json)
        printImageInfoJson(info, out);
    else
        printImageInfo(info, out);
    // Once the image is open the command returns 0, whatever parts were found.
    return 0;
}

}  // namespace romdig
