/*
 * Builds in memory an uncompressed ZIP archive with one file "<name>.log" per map entry, in key
 * order. Each file holds that entry's lines, each ending in a newline. Each entry's local header
 * and data go straight into Zip, while a matching central directory record collects in Directory.
 * The directory and the end record that points to it are appended last.
 */
#include "LogsArchive.h"

namespace Tamsel::Standin::LogsArchive {

namespace {

uint32_t Crc32(const std::string& Data) {
    uint32_t Crc = 0xFFFFFFFFu;
    for (unsigned char Byte : Data) {
        Crc ^= Byte;
        for (int K = 0; K < 8; ++K)
            Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    return ~Crc;
}

void Put16(std::vector<uint8_t>& Out, uint32_t V) {
    // Little-endian, low byte first: 0x1234 gives 0x34 then 0x12, and bits above 16 are dropped.
    Out.push_back(static_cast<uint8_t>(V));
    Out.push_back(static_cast<uint8_t>(V >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t V) {
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

} // namespace

std::vector<uint8_t> Zip(const std::map<std::string, std::vector<std::string>>& Logs) {
    std::vector<uint8_t> Zip, Directory;
    uint32_t Entries = 0;
    for (const auto& [Name, Lines] : Logs) {
        std::string Data;
        for (const std::string& L : Lines)
            Data += L + "\n";
        const std::string File = Name + ".log";
        const uint32_t Crc = Crc32(Data), Size = static_cast<uint32_t>(Data.size());
        // The header's offset is taken before it is written, for the directory record.
        const uint32_t Offset = static_cast<uint32_t>(Zip.size());
        Put32(Zip, 0x04034b50);
        Put16(Zip, 20), Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, 0x21);
        // Data is stored without compression (method 0 on the line before), so both sizes equal
        // the data length.
        Put32(Zip, Crc), Put32(Zip, Size), Put32(Zip, Size);
        Put16(Zip, static_cast<uint32_t>(File.size())), Put16(Zip, 0);
        Zip.insert(Zip.end(), File.begin(), File.end());
        Zip.insert(Zip.end(), Data.begin(), Data.end());

        Put32(Directory, 0x02014b50);
        Put16(Directory, 20), Put16(Directory, 20), Put16(Directory, 0), Put16(Directory, 0);
        Put16(Directory, 0), Put16(Directory, 0x21);
        Put32(Directory, Crc), Put32(Directory, Size), Put32(Directory, Size);
        Put16(Directory, static_cast<uint32_t>(File.size()));
        // These are the extra field length, comment length, disk number and internal attributes,
        // followed by the external attributes and the local header's offset.
        Put16(Directory, 0), Put16(Directory, 0), Put16(Directory, 0), Put16(Directory, 0);
        Put32(Directory, 0), Put32(Directory, Offset);
        Directory.insert(Directory.end(), File.begin(), File.end());
        ++Entries;
    }
    const uint32_t DirectoryOffset = static_cast<uint32_t>(Zip.size());
    Zip.insert(Zip.end(), Directory.begin(), Directory.end());
    Put32(Zip, 0x06054b50);
    // The fields are the disk numbers, then the entry count on this disk and in total, then the
    // directory's size and offset, and an empty comment.
    Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, Entries), Put16(Zip, Entries);
    Put32(Zip, static_cast<uint32_t>(Directory.size())), Put32(Zip, DirectoryOffset), Put16(Zip, 0);
    return Zip;
}

} // namespace Tamsel::Standin::LogsArchive
