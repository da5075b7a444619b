/*
 * Reads a 32-bit Windows executable's headers straight from the file and tells which known game
 * build it is by looking for the build signature at each build's probe address. FileBytes reads
 * little-endian integers at any offset. ProbeExecutable checks the headers in order and returns
 * the first problem it meets. It then maps each probe address to a file offset through the section
 * table.
 */
#include "checker/ExecutableBuild.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>

namespace {

constexpr std::uint16_t OptionalMagic32 = 0x10B;
constexpr std::size_t SectionHeaderSize = 40;

class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& path) : in(path, std::ios::binary) {}
    bool open() const { return static_cast<bool>(in); }

    template <class T>
    std::optional<T> at(std::uint64_t offset) {
        std::array<unsigned char, sizeof(T)> bytes{};
        // A read past the end sets the stream's fail state; without clearing it, this seek and
        // every later read would fail too.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
        T value = 0;
        // Bytes are folded in from last to first, so the file bytes 4D 5A give the value 0x5A4D.
        for (std::size_t i = bytes.size(); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);  // little-endian
        return value;
    }

private:
    std::ifstream in;
};

}  // namespace

ExecutableBuild ProbeExecutable(const std::filesystem::path& path) {
    FileBytes file(path);
    if (!file.open()) return {false, Host::UnknownVersion, ExecutableProblem::CannotOpen};
    if (file.at<std::uint16_t>(0) != 0x5A4D) return {false, Host::UnknownVersion, ExecutableProblem::NotWindows};
    const auto pe = file.at<std::uint32_t>(0x3C);
    if (!pe || file.at<std::uint32_t>(*pe) != 0x00004550) return {false, Host::UnknownVersion, ExecutableProblem::NotWindows};
    // The file header follows the 4-byte signature: the section count is at +2, the optional
    // header's size at +16, and the optional header itself starts at +20.
    const std::uint64_t header = *pe + 4;
    const auto sections = file.at<std::uint16_t>(header + 2);
    const auto optionalSize = file.at<std::uint16_t>(header + 16);
    const auto magic = file.at<std::uint16_t>(header + 20);
    if (!sections || !optionalSize || !magic) return {false, Host::UnknownVersion, ExecutableProblem::HeadersCut};
    if (*magic != OptionalMagic32) return {false, Host::UnknownVersion, ExecutableProblem::Not32Bit};
    // The section table follows the optional header, whose size the file gives rather than a fixed
    // one.
    const std::uint64_t table = header + 20 + *optionalSize;

    for (const Host::Build& build : Host::Builds) {
        const std::uint32_t rva = build.probe - Host::PreferredBase;  // the plug-in moves it by the image's base
        for (std::uint16_t i = 0; i < *sections; ++i) {
            const std::uint64_t entry = table + std::uint64_t{i} * SectionHeaderSize;
            const auto virtualSize = file.at<std::uint32_t>(entry + 8);
            const auto virtualAddress = file.at<std::uint32_t>(entry + 12);
            const auto rawSize = file.at<std::uint32_t>(entry + 16);
            const auto rawOffset = file.at<std::uint32_t>(entry + 20);
            if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) {
                return {false, Host::UnknownVersion, ExecutableProblem::SectionsCut};
            }
            // For an address below the section this subtraction wraps, but the check below rejects
            // that case. Example: an address 0x1500 in a section at 0x1000 gives offset 0x500,
            // taken when 0x504 fits the section's sizes.
            const std::uint64_t offset = std::uint64_t{rva} - *virtualAddress;
            if (rva < *virtualAddress || offset + 4 > std::max(*virtualSize, *rawSize)) continue;
            // Past the file's part of the section the loader gives zeros: no signature there.
            if (offset + 4 > *rawSize) break;
            // Only the first section holding the address is looked at. Whether or not the
            // signature is there, the loop stops and the next build's probe is tried.
            if (file.at<std::uint32_t>(*rawOffset + offset) == Host::BuildSignature) return {true, build.version, ExecutableProblem::None};
            break;
        }
    }
    // The headers were readable but no probe held the signature, so the result is readable with an
    // unknown version.
    return {true, Host::UnknownVersion, ExecutableProblem::None};
}
