// Locked files on disk, through the library's file system and streams.
#include <fstream>

#include "lockcore/locked_file.h"
#include "lockcore/locked_file_parts.h"

namespace lockcore {
namespace fs = std::filesystem;

using namespace locked_file_parts;

// Writes the layout that ComposeLockedFile builds in memory. Nothing is checked here: an empty
// stub would make size() - 1 wrap, so CanWrite must have passed first, and write errors stay in
// the state of `out` for the caller to test.
void EmitLockedFile(std::ostream& out, const std::vector<uint8_t>& stub,
                    const LockedFileDescription& description) {
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size() - 1));
    const auto head = RecordHead(static_cast<uint32_t>(description.SerializedSize()));
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    description.SerializeTo(out);
    uint8_t beginPos[4];
    // The stored position counts from 1: with a stub of 1000 bytes the record head starts at
    // offset 999, and LocateRecord gets there by subtracting 1 from the stored 1000.
    StoreLe<uint32_t>(beginPos, static_cast<uint32_t>(stub.size()));
    out.write(reinterpret_cast<const char*>(beginPos), 4);
}

bool WriteLockedFile(const fs::path& target, const std::vector<uint8_t>& stub,
                     const LockedFileDescription& description, std::string* error) {
    if (!CanWrite(stub, description, error)) return false;
    std::error_code ec;
    // An error from the check itself also refuses, so a target whose state is unknown is not
    // overwritten.
    if (fs::exists(target, ec) || ec) return Fail(error, "the target already exists");

    bool written = false;
    {
        std::ofstream out(target, std::ios::binary);
        if (!out) return Fail(error, "the target cannot be created");
        EmitLockedFile(out, stub, description);
        // Closing flushes what is still buffered, so a full disk may show only here. The state is
        // read afterwards because the destructor would report nothing.
        out.close();
        written = !out.fail();
    }
    if (!written) {
        // The stream is closed by now, which Windows needs before it deletes a file.
        fs::remove(target, ec);
        return Fail(error, "the target cannot be written");
    }
    return true;
}

std::optional<LockedFileDescription> ReadDescriptionFile(const fs::path& path, std::string* error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open the file");
        return std::nullopt;
    }
    // A read cut short by the end of the file counts as a failure, since gcount then falls below
    // `length`.
    const auto read = [&in](uint64_t offset, size_t length, uint8_t* out) {
        if (length == 0) return true;
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<size_t>(in.gcount()) == length;
    };
    const auto place = LocateRecord(size, read, error);
    if (!place) return std::nullopt;
    std::vector<uint8_t> bytes(place->length);  // below the file's size, checked by LocateRecord
    if (!read(place->offset, bytes.size(), bytes.data())) {
        Fail(error, "cannot read the file");
        return std::nullopt;
    }
    return LockedFileDescription::Parse(bytes.data(), bytes.size(), error);
}

}  // namespace lockcore
