/*
 * Turns romgen's argument list into CliOptions, then builds and writes the image. runRomgen calls
 * parseCommandLine first, because loadResources and buildRom read everything from its result.
 * loadResources yields either the seeded default set or a manifest's resources, buildRom lays them
 * out by options.layout, writeImage stores the image, and printLayout reports it on request.
 * runRomgen maps failures to exit codes: 2 for option, manifest and invalid-argument errors, and 1
 * when the write fails or on memory and other exceptions.
 */
#include "romgen_cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>

#include "manifest.h"

namespace romgen {

const char* const usageText =
    "usage: romgen OUT [options]\n"
    "Writes a sample ROM image to OUT.\n"
    "\n"
    "  --seed N           seed of the default resource set (default 1)\n"
    "  --count N          resources in the default set (default 1500)\n"
    "  --size-mb N        size the default set for an image of about N MB, and pad the\n"
    "                     image to N MB (with --tables-at-end the tables end the image)\n"
    "  --no-compress      store every resource plain\n"
    "  --manifest FILE    take the resources from FILE, one a line: NAME CONTENTS [z|zN]\n"
    "                     CONTENTS: hex bytes, or @SIZE[:SEED] for seeded sample contents;\n"
    "                     z: Yaz0-compressed, zN: in N blocks; '#' starts a comment;\n"
    "                     the first resource must be plain\n"
    "  --no-names         write no name database\n"
    "  --extra-names N    write N names beyond the last row (extra_0, extra_1, ...)\n"
    "  --missing-names N  leave out the names of the last N rows\n"
    "  --db-offset HEX    where the name database starts (default 1000); the scan finds\n"
    "                     it only at a multiple of 8 or one byte after\n"
    "  --tables-at-end    put the name database and the file table after the resources\n"
    "  --layout KIND      standard (default) or decomp: the cartridge layout of decompiled\n"
    "                     games, each file at a running offset on 16-byte steps, compressed\n"
    "                     ones as one Yaz0 block, the tables in the plain file dmadata, the\n"
    "                     image padded to a multiple of 8 MB with bytes counting up; with\n"
    "                     --size-mb only the default set is sized\n"
    "  --order ORDER      big (default), v64 (byte pairs swapped) or little (words reversed)\n"
    "  --cic KIND         write a boot code of KIND (6101, 6102, 6103, 6105 or 6106) and the\n"
    "                     header checksum it verifies; the name database must then start\n"
    "                     at 1000 or later\n"
    "  --print-layout     print the database offset, the table offset and the rows\n"
    "  --help             show this text\n";

namespace {

// Parses text as an unsigned number in base 10 or 16 and checks it against the inclusive range
// from low to high. On failure the message shows the bounds in the same base; with base 16,
// std::showbase adds a 0x prefix, as in "--db-offset wants a hex number from 0x40 to 0x7fff0000".
std::uint64_t parseUnsigned(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high,
                            int base = 10) {
    std::string_view digits = text;
    // A bare "0x" is not stripped, so it fails at the 'x'.
    if (base == 16 && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || value < low || value > high) {
        std::ostringstream why;
        why << option << " wants " << (base == 16 ? "a hex number" : "a number") << " from " << std::showbase
            << std::setbase(base) << low << " to " << high << ", not \"" << text << "\"";
        throw UsageError(why.str());
    }
    return value;
}

}  // namespace

CliOptions parseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    // nameDbOffset has a default value, so only this flag records whether --db-offset was given,
    // for the decomp check after the loop.
    bool dbOffsetGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Long options may carry their value after '=': "--seed=5" becomes option "--seed" with
        // inline value "5", and "--seed=" leaves an empty value that parseUnsigned rejects.
        if (option.rfind("--", 0) == 0) {
            if (const std::size_t eq = option.find('='); eq != std::string::npos) {
                inlineValue = option.substr(eq + 1);
                option.erase(eq);
            }
        } else if (option.size() > 1 && option[0] == '-' && option != "-h") {
            throw UsageError("unknown option " + option);
        } else if (option != "-h") {
            if (!options.output.empty()) throw UsageError("more than one output file: " + options.output + ", " + option);
            options.output = option;
            continue;
        }
        // Takes the inline value, or else consumes the next argument and advances i so the loop
        // skips it. That argument is taken as it is, so "--manifest --help" names a file called
        // --help.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
            return args[++i];
        };
        // Switches refuse an inline value, so "--no-compress=1" is an error.
        auto flag = [&] {
            if (inlineValue) throw UsageError(option + " takes no value");
        };
        if (option == "--help" || option == "-h") {
            flag();
            options.help = true;
        } else if (option == "--seed") {
            options.seed = parseUnsigned(option, value(), 0, UINT64_MAX);
        } else if (option == "--count") {
            options.count = parseUnsigned(option, value(), 1, 1'000'000);
        } else if (option == "--size-mb") {
            // The upper bound keeps the shift by 20 below within 32 bits: 2047 << 20 is
            // 0x7FF00000.
            options.sizeMb = static_cast<std::uint32_t>(parseUnsigned(option, value(), 1, 2047));
        } else if (option == "--no-compress") {
            flag();
            options.compress = false;
        } else if (option == "--manifest") {
            options.manifest = value();
            if (options.manifest.empty()) throw UsageError("--manifest needs a file name");
        } else if (option == "--no-names") {
            flag();
            options.layout.withNames = false;
        } else if (option == "--extra-names") {
            options.layout.extraNames = static_cast<int>(parseUnsigned(option, value(), 0, 1u << 20));
        } else if (option == "--missing-names") {
            options.layout.missingNames = static_cast<int>(parseUnsigned(option, value(), 0, 1u << 20));
        } else if (option == "--db-offset") {
            dbOffsetGiven = true;
            // Read as hex, so "--db-offset 2000" means 0x2000.
            options.layout.nameDbOffset = static_cast<std::uint32_t>(parseUnsigned(option, value(), 0x40, 0x7FFF0000, 16));
        } else if (option == "--tables-at-end") {
            flag();
            options.layout.tablesAtEnd = true;
        } else if (option == "--layout") {
            const std::string kind = value();
            if (kind == "standard")
                options.layout.arrangement = Arrangement::standard;
            else if (kind == "decomp")
                options.layout.arrangement = Arrangement::decomp;
            else
                throw UsageError("--layout wants standard or decomp, not \"" + kind + "\"");
        } else if (option == "--order") {
            const std::string order = value();
            if (order == "big")
                options.layout.order = ByteOrder::big;
            else if (order == "v64")
                options.layout.order = ByteOrder::pairSwapped;
            else if (order == "little")
                options.layout.order = ByteOrder::wordReversed;
            else
                throw UsageError("--order wants big, v64 or little, not \"" + order + "\"");
        } else if (option == "--cic") {
            const std::string kind = value();
            const std::pair<const char*, romdig::CicKind> kinds[] = {
                {"6101", romdig::CicKind::cic6101}, {"6102", romdig::CicKind::cic6102},
                {"6103", romdig::CicKind::cic6103}, {"6105", romdig::CicKind::cic6105},
                {"6106", romdig::CicKind::cic6106}};
            // Compares the text with every listed kind; only an exact match sets the boot code.
            for (const auto& [name, k] : kinds) {
                if (kind == name) options.layout.bootCode = k;
            }
            if (!options.layout.bootCode) throw UsageError("--cic wants 6101, 6102, 6103, 6105 or 6106, not \"" + kind + "\"");
        } else if (option == "--print-layout") {
            flag();
            options.printLayout = true;
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    // Help returns before the checks below, so "romgen --help" works without an output file.
    if (options.help) return options;
    if (options.output.empty()) throw UsageError("no output file given");
    // seed and count are optional so that an explicit value can be told apart from the default;
    // even "--seed 1" conflicts with a manifest.
    if (!options.manifest.empty() && (options.seed || options.count))
        throw UsageError("--seed and --count choose the default set; they do not go with --manifest");
    if (!options.layout.withNames && (options.layout.extraNames > 0 || options.layout.missingNames > 0))
        throw UsageError("--extra-names and --missing-names need the name database; drop --no-names");
    // Returning here skips setting imageSize, so under decomp --size-mb only sizes the default set
    // in loadResources.
    if (options.layout.arrangement == Arrangement::decomp) {
        if (dbOffsetGiven || options.layout.tablesAtEnd)
            throw UsageError("--db-offset and --tables-at-end do not go with --layout decomp, which keeps the tables in dmadata");
        return options;  // the image is padded to a multiple of 8 MB, not to --size-mb
    }
    // Megabytes to bytes: --size-mb 64 gives 64 << 20 = 0x4000000.
    if (options.sizeMb) options.layout.imageSize = *options.sizeMb << 20;
    return options;
}

namespace {

// Pads to at least eight hex digits; larger values print in full.
std::string hex8(std::uint64_t value) {
    std::ostringstream text;
    text << std::hex << std::setfill('0') << std::setw(8) << value;
    return text.str();
}

// Prints a summary, then one line per row: index, start, end, stored start, stored end and the
// row's name, or "-" when the names list is shorter than the rows.
void printLayout(const Built& built, bool withNames, std::ostream& out) {
    out << "image_size 0x" << hex8(built.image.size()) << "\n";
    // Without a name database the offset is printed as none.
    out << "name_db_offset " << (withNames ? "0x" + hex8(built.nameDbOffset) : std::string("none")) << "\n";
    out << "table_offset 0x" << hex8(built.tableOffset) << "\n";
    out << "rows " << built.rows.size() << "\n";
    out << "names " << built.names.size() << "\n";
    for (std::size_t i = 0; i < built.rows.size(); ++i) {
        const Row& r = built.rows[i];
        out << i << ' ' << hex8(r.start) << ' ' << hex8(r.end) << ' ' << hex8(r.storedStart) << ' '
            << hex8(r.storedEnd) << ' ' << (i < built.names.size() ? built.names[i] : std::string("-")) << "\n";
    }
}

std::vector<Resource> loadResources(const CliOptions& options) {
    if (options.manifest.empty()) {
        // The default set is sized for sizeMb megabytes when that is given, so 32 gives 33554432
        // bytes; otherwise it is sized for defaultImageBytes.
        const std::uint64_t bytes = options.sizeMb ? std::uint64_t{*options.sizeMb} << 20 : defaultImageBytes;
        auto resources =
            defaultResources(options.seed.value_or(1), options.compress, options.count.value_or(defaultCount), bytes);
        // Cartridges of decompiled games store each file as a single block.
        if (options.layout.arrangement == Arrangement::decomp) {
            for (auto& r : resources) r.blocks = 1;
        }
        return resources;
    }
    std::ifstream file(options.manifest);
    if (!file) throw UsageError("cannot open manifest " + options.manifest + ": " + std::strerror(errno));
    auto resources = readManifest(file);
    // --no-compress overrides every z flag from the manifest; block counts are left as read.
    if (!options.compress) {
        for (auto& r : resources) r.compressed = false;
    }
    return resources;
}

// Returns an error text, empty when the file was written.
std::string writeImage(const std::string& path, const std::vector<std::uint8_t>& image) {
    // trunc replaces any existing file rather than writing over its start.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return std::strerror(errno);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    // close flushes the buffered bytes, so testing the stream after close also catches a failed
    // final write.
    return file ? std::string() : std::string("write failed");
}

}  // namespace

int runRomgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Declared outside the try so that the ManifestError handler below can still name the manifest
    // file.
    CliOptions options;
    try {
        options = parseCommandLine(args);
        if (options.help) {
            out << usageText;
            return 0;
        }
        const Built built = buildRom(loadResources(options), options.layout);
        // The layout is printed only after the image was written.
        if (const std::string failure = writeImage(options.output, built.image); !failure.empty()) {
            err << "romgen: cannot write " << options.output << ": " << failure << "\n";
            return 1;
        }
        if (options.printLayout) printLayout(built, options.layout.withNames, out);
        return 0;
    } catch (const UsageError& e) {
        err << "romgen: " << e.what() << "\nTry romgen --help.\n";
        return 2;
    } catch (const ManifestError& e) {
        err << "romgen: " << options.manifest << ": " << e.what() << "\n";
        return 2;
    } catch (const std::invalid_argument& e) {
        err << "romgen: " << e.what() << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        err << "romgen: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "romgen: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace romgen
