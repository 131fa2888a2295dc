#pragma once
// The library's own record of a message, and the door through which the
// rest of the library reaches the record inside a Message.

#include "HRLP.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace HRLP {

// The values are held packed, about as compactly as they travel, so that a
// frame costs little more than its own size once decoded: Types has one type
// letter per value, Data their contents in order (i and f: 8 bytes; b: 1 byte;
// s and y: an 8-byte length and that many bytes).
struct Message::Record {
    std::string Types;
    std::vector<uint8_t> Data;
    size_t NextType = 0; // index of the value the next Pop_ takes
    size_t NextData = 0; // where that value starts in Data
    uint64_t ID = 0;
    uint64_t TaskID = 0;
    bool TaskRequest = false;

    static constexpr size_t WordSize = 8;
    static uint64_t LoadWord(const uint8_t* At) {
        uint64_t Word;
        std::memcpy(&Word, At, WordSize);
        return Word;
    }
    // Appends a value of type Letter: i and f as their 64-bit pattern, b as 0 or 1.
    // Each push either appends the whole value or throws, changing nothing.
    void PushWord(char Letter, uint64_t Word);
    void PushBool(bool Value);
    void PushBlob(char Letter, const void* Bytes, size_t Size);
    // Room for one more type letter and Size more bytes of Data, which the
    // push then appends without allocating; grows as the containers would.
    void MakeRoom(size_t Size);
    // The memory the record holds.
    size_t Footprint() const { return sizeof(Record) + Types.capacity() + Data.capacity(); }
};

struct MessageAccess {
    using Record = Message::Record;
    // A new message holding what Taken holds.
    static Message* Adopt(std::unique_ptr<Record> Taken);
    // Null for a message that was moved from.
    static Record* Of(Message& M) { return M.R.get(); }
    static const Record* Of(const Message& M) { return M.R.get(); }
    // The next message identifier of this process.
    static uint64_t NextID();
};

using MessageRecord = MessageAccess::Record;

} // namespace HRLP
